// The rules of the endpoint loop of a check, kept apart from the transport: the caller asks each
// endpoint in turn, reports what happened, and stops when told to.
#pragma once

#include "update/manifest.hpp"
#include "update/updater_error.hpp"

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace launcher::update {

struct Release {
    UpdateManifest manifest;
    nlohmann::json rawJson;
};

enum class SearchStep { NextEndpoint, Stop };

class ReleaseSearch {
public:
    // Name resolution, connection, TLS or time-out: remembered; the next endpoint is asked.
    SearchStep transportFailed(UpdaterError error);

    // 204 ends the search with no update; another non-2xx status moves on without touching the
    // remembered error; a body that is not JSON ends the search with an HTTP error; a JSON body
    // that is no manifest is remembered; a manifest ends the search.
    SearchStep responded(int status, std::string_view body);

    // After the last endpoint or a stop: the release, none (204), or the error that decides.
    std::expected<std::optional<Release>, UpdaterError> finish() &&;

private:
    std::optional<UpdaterError> m_lastError;
    std::optional<UpdaterError> m_fatal;
    std::optional<Release> m_release;
    bool m_noContent = false;
};

} // namespace launcher::update
