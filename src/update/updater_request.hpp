// The HTTP request the check and the download send, from the updater's settings.
#pragma once

#include "net/http_request.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::update {

struct RequestOptions {
    const HeaderList& headers;  // the extra headers, sent first
    std::string_view mediaType; // Accept, unless the extra headers name one
    const UpdaterSettings& settings;
    std::optional<std::chrono::milliseconds> timeout;
    const std::optional<std::string>& proxy;
    bool noProxy = false;
};

// A GET with our User-Agent and the certificate and host-name checks the settings ask for. The
// shared HTTP client takes the system's proxy settings and has no per-request proxy, so a proxy
// address or the no-proxy flag is refused rather than silently ignored.
std::expected<net::Request, UpdaterError> updaterRequest(std::string url, const RequestOptions& options);

// "error sending request for url (URL): REASON", for a transfer that failed.
UpdaterError transferError(std::string_view url, std::string_view reason);

} // namespace launcher::update
