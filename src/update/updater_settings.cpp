/*
 * Reads the updater's JSON object into UpdaterSettings and applies the https rule to the
 * endpoints. loadUpdaterSettings runs parseUpdaterSettings first and hands its result to
 * checkEndpointsSecure, which needs the endpoints and the transport flag already filled in. The
 * small readers each check one JSON shape and return a Settings error naming the key. Reading
 * stops at the first error, and the partly filled settings are then dropped.
 */
#include "update/updater_settings.hpp"

#include "update/feed_url.hpp"

#include <nlohmann/json.hpp>

namespace launcher::update {

namespace {

UpdaterError settingsError(const std::string& message) {
    return {UpdaterErrorKind::Settings, message};
}

// A missing key and an explicit null both mean false, so leaving a flag out keeps the stricter
// behaviour. Numbers and strings such as 1 or "true" are errors rather than being converted.
std::expected<bool, UpdaterError> readFlag(const nlohmann::json& config, const char* key) {
    const auto it = config.find(key);
    if (it == config.end() || it->is_null()) {
        return false;
    }
    if (!it->is_boolean()) {
        return std::unexpected(settingsError(std::string("`") + key + "` must be a boolean"));
    }
    return it->get<bool>();
}

// One item that isn't a string rejects the whole list. An empty list is accepted and gives an
// empty vector.
std::expected<std::vector<std::string>, UpdaterError> readTexts(const nlohmann::json& value,
                                                                const char* key) {
    if (!value.is_array()) {
        return std::unexpected(settingsError(std::string("`") + key + "` must be a list of strings"));
    }
    std::vector<std::string> texts;
    for (const nlohmann::json& item : value) {
        if (!item.is_string()) {
            return std::unexpected(settingsError(std::string("`") + key + "` must be a list of strings"));
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

// The names are case-sensitive. A value that isn't a string falls through to the same error as an
// unknown name; dump() prints it as JSON, so "Quiet" appears with its quotes and 3 without.
std::expected<InstallMode, UpdaterError> readInstallMode(const nlohmann::json& value) {
    if (value.is_string()) {
        const std::string& name = value.get_ref<const std::string&>();
        if (name == "basicUi") {
            return InstallMode::BasicUi;
        }
        if (name == "quiet") {
            return InstallMode::Quiet;
        }
        if (name == "passive") {
            return InstallMode::Passive;
        }
    }
    return std::unexpected(settingsError(
        "`installMode` must be one of \"basicUi\", \"quiet\" or \"passive\", not " + value.dump()));
}

// Writes straight into settings, and only for keys that are present and not null, so the struct's
// defaults (Passive, no arguments) survive otherwise. If installerArgs fails, installMode may
// already have been changed; the caller discards settings in that case.
std::expected<void, UpdaterError> readWindows(const nlohmann::json& windows, UpdaterSettings& settings) {
    if (windows.is_null()) {
        return {};
    }
    if (!windows.is_object()) {
        return std::unexpected(settingsError("`windows` must be an object"));
    }
    if (const auto mode = windows.find("installMode"); mode != windows.end() && !mode->is_null()) {
        auto parsed = readInstallMode(*mode);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        settings.installMode = *parsed;
    }
    if (const auto args = windows.find("installerArgs"); args != windows.end() && !args->is_null()) {
        auto parsed = readTexts(*args, "installerArgs");
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        settings.installerArgs = std::move(*parsed);
    }
    return {};
}

} // namespace

std::expected<UpdaterSettings, UpdaterError> parseUpdaterSettings(const nlohmann::json& config) {
    if (!config.is_object()) {
        return std::unexpected(settingsError("the updater settings must be a JSON object"));
    }
    UpdaterSettings settings;
    if (const auto endpoints = config.find("endpoints"); endpoints != config.end() && !endpoints->is_null()) {
        auto texts = readTexts(*endpoints, "endpoints");
        if (!texts) {
            return std::unexpected(texts.error());
        }
        for (const std::string& text : *texts) {
            auto url = parseFeedUrl(text);
            if (!url) {
                return std::unexpected(UpdaterError{UpdaterErrorKind::Url, url.error()});
            }
            // Stores the text from the parsed URL, in the order of the configuration. A single bad
            // entry fails the whole read instead of being skipped.
            settings.endpoints.push_back(std::move(url->text));
        }
    }
    // The one key without a default: missing, null or another type is an error. Only the type is
    // checked here, not whether the text is a usable key.
    const auto pubkey = config.find("pubkey");
    if (pubkey == config.end() || !pubkey->is_string()) {
        return std::unexpected(settingsError("`pubkey` must be set to the update-signing public key"));
    }
    settings.pubkey = pubkey->get<std::string>();
    if (const auto windows = config.find("windows"); windows != config.end()) {
        if (auto read = readWindows(*windows, settings); !read) {
            return std::unexpected(read.error());
        }
    }
    // Pairs each key with the field it fills. The pointers lead into the local settings object, so
    // the loop below has to finish before that object is returned.
    const std::pair<const char*, bool*> flags[] = {
        {"dangerousInsecureTransportProtocol", &settings.dangerousInsecureTransportProtocol},
        {"dangerousAcceptInvalidCerts", &settings.dangerousAcceptInvalidCerts},
        {"dangerousAcceptInvalidHostnames", &settings.dangerousAcceptInvalidHostnames},
    };
    for (const auto& [key, target] : flags) {
        auto flag = readFlag(config, key);
        if (!flag) {
            return std::unexpected(flag.error());
        }
        *target = *flag;
    }
    return settings;
}

// An empty endpoint list passes, as there is nothing to object to.
std::expected<void, UpdaterError> checkEndpointsSecure(const UpdaterSettings& settings) {
    if (settings.dangerousInsecureTransportProtocol) {
        return {};
    }
    for (const std::string& endpoint : settings.endpoints) {
        const auto url = parseFeedUrl(endpoint);
        // Settings can also be built without parseUpdaterSettings, so an endpoint that doesn't
        // parse counts as insecure. With the flag off, one http entry among several https ones is
        // enough to fail.
        if (!url || url->scheme != "https") {
            return std::unexpected(UpdaterError::insecureEndpoint());
        }
    }
    return {};
}

std::expected<UpdaterSettings, UpdaterError> loadUpdaterSettings(const nlohmann::json& config) {
    auto settings = parseUpdaterSettings(config);
    if (!settings) {
        return settings;
    }
    if (auto secure = checkEndpointsSecure(*settings); !secure) {
        return std::unexpected(secure.error());
    }
    return settings;
}

} // namespace launcher::update
