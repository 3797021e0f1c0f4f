// The update check over HTTPS: the endpoints in turn, then the platform entry and the version.
#pragma once

#include "net/http_client.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <expected>
#include <functional>
#include <optional>

namespace launcher::update {

using CheckResult = std::expected<std::optional<AvailableUpdate>, UpdaterError>;
using CheckDone = std::function<void(CheckResult)>;

// Asks the endpoints of `updater` in list order and answers `done` exactly once: no update, the
// update to offer, or the error that ended the check. The requests run on the client's I/O thread
// and `done` is called there (or on the calling thread when the check ends before anything is
// sent), so no thread waits while a feed is slow. A manifest larger than maxManifestSize ends the
// check with an error. Nothing is written to disk.
void checkForUpdate(net::HttpClient& http, SelfUpdater updater, CheckDone done);

} // namespace launcher::update
