// The updater's settings, read from the `UpdaterConfig` JSON object of the configuration record.
#pragma once

#include "update/updater_error.hpp"

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace launcher::update {

enum class InstallMode { BasicUi, Quiet, Passive };

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    InstallMode installMode = InstallMode::Passive;
    std::vector<std::string> installerArgs;
    bool dangerousInsecureTransportProtocol = false;
    bool dangerousAcceptInvalidCerts = false;
    bool dangerousAcceptInvalidHostnames = false;
};

// Reads the object; absent keys take their defaults. A wrong type or an unknown install mode is a
// settings error naming the key, an endpoint that is not a URL a URL error.
std::expected<UpdaterSettings, UpdaterError> parseUpdaterSettings(const nlohmann::json& config);

// The start-up rule: unless insecure transport is allowed, every endpoint must use https.
std::expected<void, UpdaterError> checkEndpointsSecure(const UpdaterSettings& settings);

// Both of the above, as the facility does when it is set up.
std::expected<UpdaterSettings, UpdaterError> loadUpdaterSettings(const nlohmann::json& config);

} // namespace launcher::update
