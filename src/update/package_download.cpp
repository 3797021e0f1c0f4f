#include "update/package_download.hpp"

#include "net/content_length.hpp"
#include "platform/large_pages.hpp"
#include "encoding/ascii_case.hpp"
#include "update/package_verifier.hpp"
#include "update/signed_version.hpp"
#include "update/transfer_rules.hpp"
#include "update/updater_request.hpp"

#include <memory>
#include <string>

namespace launcher::update {

namespace {

// One download. Its handlers run one at a time on the I/O thread, then verification runs on a
// worker; each hands the state on to the next, so it needs no lock.
struct Download {
    Download(net::HttpClient& client, const std::string& pubkey, const std::string& signature)
        : http(client), transfer(client.reserve()), verifier(PackageVerifier::create(pubkey, signature)) {}

    void onHead(const net::ResponseHead& head);
    net::BodyFlow onBody(std::span<const std::uint8_t> piece);
    void fail(UpdaterError error);
    std::expected<Package, UpdaterError> verify();

    net::HttpClient& http;
    const net::TransferId transfer;
    std::string url;
    std::string version; // as the feed offers it
    DownloadProgress progress;
    // A malformed key or signature is reported where verification would be: after the download.
    std::expected<PackageVerifier, UpdaterError> verifier;
    bool streaming = false;
    std::optional<std::uint64_t> total;
    Package package;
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
        return;
    }
    if (total) {
        // One allocation of the announced size: no copy while the buffer grows.
        package.reserve(static_cast<std::size_t>(*total));
        platform::preferLargePages(package.data(), package.capacity());
    }
    streaming = verifier && verifier->algorithm() == SignatureAlgorithm::Prehashed;
}

net::BodyFlow Download::onBody(std::span<const std::uint8_t> piece) {
    if (failure) {
        return net::BodyFlow::Pause;
    }
    if (auto tooLong = packageGrowthError(package.size(), piece.size(), total)) {
        fail(std::move(*tooLong));
        return net::BodyFlow::Pause;
    }
    if (progress.onChunk) {
        progress.onChunk(piece.size(), total);
    }
    if (streaming) {
        verifier->update(piece);
    }
    package.insert(package.end(), piece.begin(), piece.end());
    return net::BodyFlow::Proceed;
}

void Download::fail(UpdaterError error) {
    if (!failure) {
        failure = std::move(error);
        http.cancel(transfer);
    }
}

std::expected<Package, UpdaterError> Download::verify() {
    if (!verifier) {
        return std::unexpected(std::move(verifier.error()));
    }
    auto verified = streaming ? verifier->finish() : verifier->verify(package);
    if (!verified) {
        return std::unexpected(std::move(verified.error()));
    }
    if (auto bound = checkSignedVersion(verifier->trustedComment(), version); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    return std::move(package);
}

// A package named by a plain-http address could be watched or held up on the way, even though its
// signature still holds; only the settings' explicit permission allows it, as for the feed.
bool isPlainHttp(std::string_view url) {
    const std::size_t colon = url.find(':');
    return colon != std::string_view::npos && encoding::equalsIgnoringAsciiCase(url.substr(0, colon), "http");
}

} // namespace

void downloadPackage(net::HttpClient& http, runtime::WorkerPool& pool, const AvailableUpdate& update,
                     DownloadProgress progress, PackageDone done) {
    if (isPlainHttp(update.downloadUrl) && !update.settings.dangerousInsecureTransportProtocol) {
        done(std::unexpected(transferError(update.downloadUrl, "a package address over plain http refused")));
        return;
    }
    // The time-out of the check is not carried over: a large package may take as long as it takes.
    auto request = updaterRequest(update.downloadUrl, {update.headers, packageMediaType, update.settings,
                                                       std::nullopt, update.proxy, update.noProxy});
    if (!request) {
        done(std::unexpected(std::move(request.error())));
        return;
    }
    auto download = std::make_shared<Download>(http, update.settings.pubkey, update.signature);
    download->url = update.downloadUrl;
    download->version = update.version;
    download->progress = std::move(progress);
    http.start(
        download->transfer, std::move(*request),
        {[download](const net::ResponseHead& head) { download->onHead(head); },
         [download](std::span<const std::uint8_t> piece) { return download->onBody(piece); },
         [download, &pool, done = std::move(done)](std::expected<void, net::TransferError> outcome) {
             if (download->failure) {
                 done(std::unexpected(std::move(*download->failure)));
                 return;
             }
             if (!outcome) {
                 done(std::unexpected(transferError(download->url, outcome.error().message)));
                 return;
             }
             if (download->progress.onFinished) {
                 download->progress.onFinished();
             }
             pool.spawn([download, done] { done(download->verify()); });
         }});
}

} // namespace launcher::update
