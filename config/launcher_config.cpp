/*
 * Assembles the launcher's settings from build-time constants and fixed values, once, on the first
 * request. Later callers share the same read-only record. The updater's settings travel inside it
 * as JSON, and their feed address is derived from the same web host constant that the permissions
 * use.
 */
#include "config/launcher_config.hpp"

#include "build_settings.hpp"
#include "config/window_icon.hpp"
#include "update_public_key.hpp"

namespace launcher {

namespace {

WindowSpec makeMainWindow() {
    WindowSpec definition;
    definition.label = "main";
    definition.create = true;
    definition.url = "index.html";
    definition.title = "Тарвель";
    definition.width = 1280;
    // Together with `maximizable` off, this keeps the user from changing the 1280 × 720 size.
    definition.height = 720;
    definition.center = true;
    definition.resizable = false;
    definition.maximizable = false;
    definition.minimizable = true;
    definition.closable = true;
    definition.decorations = false;
    definition.transparent = true;
    definition.shadow = false;
    definition.visible = true;
    definition.focus = true;
    definition.skipTaskbar = false;
    definition.dragDropEnabled = true;
    definition.zoomHotkeysEnabled = false;
    definition.browserExtensionsEnabled = false;
    definition.useHttpsScheme = false;
    definition.incognito = false;
    definition.generalAutofillEnabled = true;
    return definition;
}

LauncherConfig makeConfig() {
    LauncherConfig config;
    config.productName = std::string(build::productName);
    config.version = std::string(build::version);
    config.identifier = std::string(build::identifier);
    // `mainWindow()` returns the first element without a check, so this window must be added, and
    // stay first.
    config.windows.push_back(makeMainWindow());
    config.csp = std::nullopt;
    config.devUrl = std::string(build::devUrl);
    config.frontendDist = "../build";
    // The icon is a span: the bytes aren't copied and must outlive the configuration.
    config.defaultWindowIcon = windowIconRgba();
    config.plugins.emplace("updater", makeUpdaterConfig());
    return config;
}

} // namespace

std::string updateEndpoint() {
    // The host is joined in as it stands, so it must be a bare name with no scheme or trailing
    // slash.
    return "https://" + std::string(build::webHost) + "/latest.json";
}

// The explicit `array` call keeps `endpoints` a list even though it holds one address.
nlohmann::json makeUpdaterConfig() {
    // Absent keys take their defaults: no installer arguments, and the three "dangerous" flags off.
    return nlohmann::json{
        {"endpoints", nlohmann::json::array({updateEndpoint()})},
        {"pubkey", std::string(build::updatePublicKey)},
        {"windows", {{"installMode", "passive"}}},
    };
}

const LauncherConfig& launcherConfig() {
    // A function-local static is initialised once even when several threads call at the same time,
    // and the returned reference stays valid until the program exits.
    static const LauncherConfig config = makeConfig();
    return config;
}

} // namespace launcher
