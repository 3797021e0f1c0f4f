#include "config/launcher_config.hpp"

#include "build_settings.hpp"
#include "config/window_icon.hpp"

namespace launcher {

namespace {

WindowSpec makeMainWindow() {
    WindowSpec spec;
    spec.label = "main";
    spec.create = true;
    spec.url = "index.html";
    spec.title = "Тарвель";
    spec.width = 1280;
    spec.height = 720;
    spec.center = true;
    spec.resizable = false;
    spec.maximizable = false;
    spec.minimizable = true;
    spec.closable = true;
    spec.decorations = false;
    spec.transparent = true;
    spec.shadow = false;
    spec.visible = true;
    spec.focus = true;
    spec.skipTaskbar = false;
    spec.dragDropEnabled = true;
    spec.zoomHotkeysEnabled = false;
    spec.browserExtensionsEnabled = false;
    spec.useHttpsScheme = false;
    spec.incognito = false;
    spec.generalAutofillEnabled = true;
    return spec;
}

LauncherConfig makeConfig() {
    LauncherConfig config;
    config.productName = std::string(build::productName);
    config.version = std::string(build::version);
    config.identifier = std::string(build::identifier);
    config.windows.push_back(makeMainWindow());
    config.csp = std::nullopt;
    config.devUrl = std::string(build::devUrl);
    config.frontendDist = "../build";
    config.defaultWindowIcon = windowIconRgba();
    config.plugins.emplace("updater", makeUpdaterConfig());
    return config;
}

} // namespace

std::string updateEndpoint() {
    return "https://" + std::string(build::webHost) + "/latest.json";
}

nlohmann::json makeUpdaterConfig() {
    // Absent keys take their defaults: no installer arguments, and the three "dangerous" flags off.
    return nlohmann::json{
        {"endpoints", nlohmann::json::array({updateEndpoint()})},
        {"pubkey", std::string(build::updatePublicKey)},
        {"windows", {{"installMode", "passive"}}},
    };
}

const LauncherConfig& launcherConfig() {
    static const LauncherConfig config = makeConfig();
    return config;
}

} // namespace launcher
