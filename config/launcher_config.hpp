// The launcher's one record of settings, fixed at build time.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace launcher {

// The definition of one window. Only the settings this program changes have fields of their own;
// everything else takes the shell's defaults.
struct WindowSpec {
    std::string label;
    bool create = true;
    std::string url = "index.html";
    std::string title;
    double width = 0;
    double height = 0;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool transparent = false;
    bool shadow = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool dragDropEnabled = true;
    bool zoomHotkeysEnabled = false;
    bool browserExtensionsEnabled = false;
    bool useHttpsScheme = false;
    bool incognito = false;
    bool javascriptDisabled = false;
    bool generalAutofillEnabled = true;
};

inline constexpr int windowIconSize = 32;
using WindowIcon = std::span<const std::uint8_t>; // 32 × 32 RGBA, 4096 bytes

struct LauncherConfig {
    std::string productName;
    std::string version;
    std::string identifier;
    std::vector<WindowSpec> windows;
    std::optional<std::string> csp;
    std::string devUrl;
    std::string frontendDist;
    WindowIcon defaultWindowIcon;
    // Facility name to its settings object; only "updater" has one (`UpdaterConfig`).
    std::map<std::string, nlohmann::json> plugins;

    const WindowSpec& mainWindow() const { return windows.front(); }
};

// The compiled-in record. Built on first use; never changes afterwards.
const LauncherConfig& launcherConfig();

// The `UpdaterConfig` object handed to the updater facility.
nlohmann::json makeUpdaterConfig();

// The update feed: https on the launcher web host, path "/latest.json".
std::string updateEndpoint();

} // namespace launcher
