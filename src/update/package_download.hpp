// Downloading an offered package into a file and verifying its signature.
#pragma once

#include "net/http_client.hpp"
#include "runtime/worker_pool.hpp"
#include "update/downloaded_package.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace launcher::update {

struct DownloadProgress {
    // Once per received piece, before the piece is kept: its length and the announced size.
    std::function<void(std::uint64_t length, std::optional<std::uint64_t> total)> onChunk;
    // Once, after the last piece and before the signature is verified.
    std::function<void()> onFinished;
};

using PackageDone = std::function<void(std::expected<DownloadedPackage, UpdaterError>)>;

// Ends a download where it is and removes its file at once, from any thread: for the application's
// exit, which does not wait for the download's own end. No effect once the download has ended.
using AbandonDownload = std::function<void()>;

// GETs the package with Accept "application/octet-stream" and no time-out into packageFile() in
// `folder` (installer_preparation.hpp), calls the progress callbacks on the client's I/O thread in piece
// order, and verifies the signature against the settings' public key on a worker of `pool` (a prehashed
// signature's hash is taken as the bytes pass). `done` gets the verified package or the error, exactly once,
// on a worker (or at once on the calling thread when nothing could be sent). A failed, refused or unverified
// download leaves no file. A status outside 200 to 299 fails before any piece is reported; the body may not
// grow past its announced Content-Length, nor past maxPackageSize.
AbandonDownload downloadPackage(net::HttpClient& http, runtime::WorkerPool& pool,
                                const AvailableUpdate& update, const std::filesystem::path& folder,
                                DownloadProgress progress, PackageDone done);

} // namespace launcher::update
