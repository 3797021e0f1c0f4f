#include "update/package_download.hpp"

#include "encoding/text.hpp"
#include "encoding/utf8.hpp"
#include "net/http_header.hpp"
#include "platform/files.hpp"
#include "update/file_removal.hpp"
#include "update/installer_preparation.hpp"
#include "update/package_verifier.hpp"
#include "update/package_writer.hpp"
#include "update/signed_version.hpp"
#include "update/transfer_rules.hpp"
#include "update/updater_request.hpp"

#include <atomic>
#include <exception>
#include <memory>
#include <string>

namespace launcher::update {

namespace {

// One download. Its handlers run one at a time on the I/O thread; the writer hashes and writes on
// a worker, and verification follows there once the file is closed.
struct Download {
    Download(net::HttpClient& client, const std::string& pubkey, const std::string& signature)
        : http(client), transfer(client.reserve()), verifier(PackageVerifier::create(pubkey, signature)) {}

    void onHead(const net::ResponseHead& head);
    net::BodyFlow onBody(std::span<const std::uint8_t> piece);
    void fail(UpdaterError error);
    std::expected<void, UpdaterError> verify();
    // The download's result once the file is closed: verified, or refused and removed.
    std::expected<DownloadedPackage, UpdaterError> conclude(std::expected<void, UpdaterError> closed);
    bool prehashed() const { return verifier && verifier->algorithm() == SignatureAlgorithm::Prehashed; }
    // Frees the hash's library state before anyone learns of the end: whoever does may end the
    // process, and the library's clean-up at exit with it, while a worker still holds this download.
    // Allocates nothing, so that the path taken after an exception can call it too; the verifier is
    // never asked again, so its error needs no text.
    void endVerification() noexcept {
        verifier = std::unexpected(UpdaterError{UpdaterErrorKind::Minisign, {}});
    }

    net::HttpClient& http;
    const net::TransferId transfer;
    std::string url;
    std::string version; // as the feed offers it
    DownloadProgress progress;
    // A malformed key or signature is reported where verification would be: after the download.
    std::expected<PackageVerifier, UpdaterError> verifier;
    std::shared_ptr<PackageWriter> writer;
    std::optional<std::uint64_t> total;
    std::uint64_t received = 0;
    std::optional<UpdaterError> failure;
};

void Download::onHead(const net::ResponseHead& head) {
    if (head.status < 200 || head.status > 299) {
        fail(downloadStatusError(head.status));
        return;
    }
    if (const auto length = net::findHeader(head.headers, "Content-Length")) {
        total = net::parseContentLength(*length);
    }
    if (auto tooLarge = announcedSizeError(total)) {
        fail(std::move(*tooLarge));
    }
}

net::BodyFlow Download::onBody(std::span<const std::uint8_t> piece) {
    if (failure) {
        return net::BodyFlow::Pause;
    }
    if (auto tooLong = packageGrowthError(received, piece.size(), total)) {
        fail(std::move(*tooLong));
        return net::BodyFlow::Pause;
    }
    if (progress.onChunk) {
        progress.onChunk(piece.size(), total);
    }
    received += piece.size();
    return writer->take(piece) == WriterFlow::Pause ? net::BodyFlow::Pause : net::BodyFlow::Proceed;
}

void Download::fail(UpdaterError error) {
    if (!failure) {
        failure = std::move(error);
        http.cancel(transfer);
    }
}

std::expected<void, UpdaterError> Download::verify() {
    if (!verifier) {
        return std::unexpected(std::move(verifier.error()));
    }
    std::expected<void, UpdaterError> verified;
    if (prehashed()) {
        verified = verifier->finish();
    } else {
        // A legacy signature covers the bytes themselves: they are read through a mapping of the
        // file, which the system pages in and out, never as a copy of up to the largest package.
        const auto mapped = platform::MappedFile::open(writer->file());
        if (!mapped || mapped->bytes().size() != received) {
            return std::unexpected(
                UpdaterError{UpdaterErrorKind::Io, "failed to read " + encoding::pathToUtf8(writer->file()) +
                                                       (mapped ? std::string() : ": " + mapped.error())});
        }
        verified = verifier->verify(mapped->bytes());
    }
    if (!verified) {
        return verified;
    }
    return checkSignedVersion(verifier->trustedComment(), version);
}

std::expected<DownloadedPackage, UpdaterError> Download::conclude(std::expected<void, UpdaterError> closed) {
    try {
        if (closed) {
            closed = verify();
            if (!closed) {
                // The writer removed the file of a failed close; a refused package is removed here.
                discardFile(writer->file());
            }
        }
    } catch (const std::exception& error) {
        discardFile(writer->file());
        closed = std::unexpected(
            UpdaterError{UpdaterErrorKind::Io, std::string("failed to verify the package: ") + error.what()});
    }
    // The file is closed, so no block is being hashed any more.
    endVerification();
    if (!closed) {
        return std::unexpected(std::move(closed.error()));
    }
    return DownloadedPackage{writer->file(), received};
}

// `done` once, from whichever path reaches it first: the download's own end, or the one taken when
// something threw on the way (a failed allocation, say), so that the caller always hears.
class SettleOnce {
public:
    explicit SettleOnce(PackageDone done) : m_done(std::move(done)) {}

    void operator()(std::expected<DownloadedPackage, UpdaterError> result) {
        if (!m_settled.exchange(true)) {
            m_done(std::move(result));
        }
    }

private:
    PackageDone m_done;
    std::atomic<bool> m_settled = false;
};

// A package named by a plain-http address could be watched or held up on the way, even though its
// signature still holds; only the settings' explicit permission allows it, as for the feed.
bool isPlainHttp(std::string_view url) {
    const std::size_t colon = url.find(':');
    return colon != std::string_view::npos && encoding::equalsIgnoringAsciiCase(url.substr(0, colon), "http");
}

} // namespace

AbandonDownload downloadPackage(net::HttpClient& http, runtime::WorkerPool& pool,
                                const AvailableUpdate& update, const std::filesystem::path& folder,
                                DownloadProgress progress, PackageDone done) {
    if (isPlainHttp(update.downloadUrl) && !update.settings.dangerousInsecureTransportProtocol) {
        done(std::unexpected(transferError(update.downloadUrl, "a package address over plain http refused")));
        return [] {};
    }
    // The time-out of the check is not carried over: a large package may take as long as it takes.
    auto request = updaterRequest(update.downloadUrl, {update.headers, packageMediaType, update.settings,
                                                       std::nullopt, update.proxy, update.noProxy});
    if (!request) {
        done(std::unexpected(std::move(request.error())));
        return [] {};
    }
    auto download = std::make_shared<Download>(http, update.settings.pubkey, update.signature);
    download->url = update.downloadUrl;
    download->version = update.version;
    download->progress = std::move(progress);
    PackageWriter::Hash hash;
    if (download->prehashed()) {
        // The writer and then verification own the verifier in turn, never both at once.
        hash = [verifier = &*download->verifier](std::span<const std::uint8_t> block) {
            verifier->update(block);
        };
    }
    auto writer =
        PackageWriter::create(pool, packageFile(folder, update.appName, update.version), std::move(hash),
                              [&http, id = download->transfer] { http.resume(id); });
    if (!writer) {
        // Every reserved transfer is started; a cancelled one ends at once without sending anything.
        http.cancel(download->transfer);
        http.start(download->transfer, net::Request{}, {});
        done(std::unexpected(std::move(writer.error())));
        return [] {};
    }
    download->writer = std::move(*writer);
    http.start(download->transfer, std::move(*request),
               {[download](const net::ResponseHead& head) { download->onHead(head); },
                [download](std::span<const std::uint8_t> piece) { return download->onBody(piece); },
                [download, settle = std::make_shared<SettleOnce>(std::move(done))](
                    std::expected<void, net::TransferError> outcome) {
                    try {
                        std::optional<UpdaterError> failure = std::move(download->failure);
                        if (!failure && !outcome) {
                            failure = transferError(download->url, outcome.error().message);
                        }
                        if (!failure && download->progress.onFinished) {
                            download->progress.onFinished();
                        }
                        download->writer->close(std::move(failure),
                                                [download, settle](std::expected<void, UpdaterError> closed) {
                                                    (*settle)(download->conclude(std::move(closed)));
                                                });
                    } catch (const std::exception& error) {
                        download->writer->abandon(); // removes the file
                        (*settle)(std::unexpected(UpdaterError{
                            UpdaterErrorKind::Io,
                            std::string("the download could not be completed: ") + error.what()}));
                    }
                }});
    return [weak = std::weak_ptr<Download>(download)] {
        if (const auto ended = weak.lock()) {
            ended->writer->abandon();
            ended->http.cancel(ended->transfer);
        }
    };
}

} // namespace launcher::update
