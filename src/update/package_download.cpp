#include "update/package_download.hpp"

#include "encoding/ascii_case.hpp"
#include "encoding/utf8_path.hpp"
#include "net/content_length.hpp"
#include "update/file_removal.hpp"
#include "update/installer_preparation.hpp"
#include "update/package_verifier.hpp"
#include "update/package_writer.hpp"
#include "update/signed_version.hpp"
#include "update/transfer_rules.hpp"
#include "update/updater_request.hpp"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
    bool prehashed() const { return verifier && verifier->algorithm() == SignatureAlgorithm::Prehashed; }
    // Frees the hash's library state before anyone learns of the end: whoever does may end the
    // process, and the library's clean-up at exit with it, while a worker still holds this download.
    void endVerification() {
        verifier = std::unexpected(UpdaterError{UpdaterErrorKind::Minisign, "the download has ended"});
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

// A legacy signature covers the bytes themselves, so its package is read back whole.
std::expected<std::vector<std::uint8_t>, UpdaterError> readBack(const std::filesystem::path& file,
                                                                std::uint64_t size) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in || in.peek() != std::ifstream::traits_type::eof()) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Io, "failed to read " + encoding::pathToUtf8(file)});
    }
    return bytes;
}

std::expected<void, UpdaterError> Download::verify() {
    if (!verifier) {
        return std::unexpected(std::move(verifier.error()));
    }
    std::expected<void, UpdaterError> verified;
    if (prehashed()) {
        verified = verifier->finish();
    } else {
        auto bytes = readBack(writer->file(), received);
        verified = bytes ? verifier->verify(*bytes) : std::unexpected(std::move(bytes.error()));
    }
    if (!verified) {
        return verified;
    }
    return checkSignedVersion(verifier->trustedComment(), version);
}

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
                [download, done = std::move(done)](std::expected<void, net::TransferError> outcome) {
                    std::optional<UpdaterError> failure = std::move(download->failure);
                    if (!failure && !outcome) {
                        failure = transferError(download->url, outcome.error().message);
                    }
                    if (!failure && download->progress.onFinished) {
                        download->progress.onFinished();
                    }
                    download->writer->close(
                        std::move(failure), [download, done](std::expected<void, UpdaterError> closed) {
                            if (closed) {
                                closed = download->verify();
                                if (!closed) {
                                    // The writer removed the file of a failed close; a refused package is
                                    // removed here.
                                    discardFile(download->writer->file());
                                }
                            }
                            download->endVerification();
                            if (!closed) {
                                done(std::unexpected(std::move(closed.error())));
                                return;
                            }
                            done(DownloadedPackage{download->writer->file(), download->received});
                        });
                }});
    return [weak = std::weak_ptr<Download>(download)] {
        if (const auto ended = weak.lock()) {
            ended->writer->abandon();
            ended->http.cancel(ended->transfer);
        }
    };
}

} // namespace launcher::update
