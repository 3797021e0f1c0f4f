/*
 * Builds the table of operations that the main window may call, keyed by strings of the form
 * "plugin:facility|operation". Blank-separated name lists are expanded into one grant per name,
 * while the HTTP operations also get numbered scope lists that limit them to the launcher's web
 * host. The opener is limited by a scope kept under its facility name instead. The finished set is
 * built once from the build's web host and then shared read-only.
 */
#include "config/permission_set.hpp"

#include "build_settings.hpp"

#include <array>
#include <ranges>

namespace launcher {

namespace {

// Operations of the window facility that this program adds to the shell's standard set, plus the
// shell's own maximise toggle used by the drag strip.
constexpr std::string_view windowActions =
    "close minimize start_dragging set_decorations internal_toggle_maximize";

// The shell's standard read-only window queries.
constexpr std::string_view windowQueries =
    "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
    "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
    "is_maximizable is_minimizable is_closable is_visible is_enabled title current_monitor "
    "primary_monitor monitor_from_point available_monitors cursor_position theme "
    "is_always_on_top";

constexpr std::string_view eventOperations = "listen unlisten emit emit_to";
// Adjacent literals are joined with nothing between them, so each piece but the last must end in a
// blank. Without it `default_window_icon` and `fetch_data_store_identifiers` would fuse into one
// unknown name, and neither operation would be granted.
constexpr std::string_view appOperations =
    "version name identifier app_show app_hide set_app_theme default_window_icon "
    "fetch_data_store_identifiers";
constexpr std::string_view webviewOperations =
    "get_all_webviews webview_position webview_size internal_toggle_devtools";
constexpr std::string_view imageOperations = "new from_bytes from_path rgba size";
constexpr std::string_view menuOperations =
    "new append prepend insert remove remove_at items get popup create_default "
    "set_as_app_menu set_as_window_menu text set_text is_enabled set_enabled set_accelerator "
    "set_as_windows_menu_for_nsapp set_as_help_menu_for_nsapp is_checked set_checked "
    "set_icon";
constexpr std::string_view pathOperations =
    "resolve_directory resolve normalize join dirname extname basename is_absolute";
// This doesn't collide with the window's own `close`, since the facility name is part of the key:
// "plugin:resource|close" against "plugin:window|close".
constexpr std::string_view resourceOperations = "close";
constexpr std::string_view trayOperations =
    "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
    "set_temp_dir_path set_icon_as_template set_show_menu_on_left_click "
    "set_show_menu_on_right_click";

// The five fetch operations, each with its own (identical) grant scope.
constexpr std::array<std::pair<const char*, std::uint32_t>, 5> httpOperations = {{
    {"fetch", 1},
    {"fetch_cancel", 2},
    {"fetch_send", 3},
    {"fetch_read_body", 4},
    {"fetch_cancel_body", 5},
}};

// These grants carry no scope number; the addresses are listed in `facilityScopes` by
// `makePermissionSet`.
constexpr std::string_view openerOperations = "open_url reveal_item_in_dir";
constexpr std::string_view updaterOperations = "check download install download_and_install";

// Everything is granted to the window `main`, and only while it shows the asset origin.
Grant mainWindowGrant(std::optional<std::uint32_t> scope = std::nullopt) {
    // A grant without a scope number refers to no entry in `scopes`; only the HTTP operations pass
    // one.
    return Grant{.windows = {"main"}, .webviews = {}, .context = {}, .scope = scope};
}

nlohmann::json urlEntry(std::string url) {
    return nlohmann::json{{"url", std::move(url)}};
}

// `operations` are separated by blanks.
void allow(PermissionSet& set, std::string_view facility, std::string_view operations) {
    // For facility "event", the list "listen unlisten" adds the keys "plugin:event|listen" and
    // "plugin:event|unlisten". Doubled or trailing blanks yield empty words, which are skipped. A
    // name listed twice gets a second grant rather than replacing the first.
    for (const auto word : std::views::split(operations, ' ')) {
        const std::string_view operation(word.begin(), word.end());
        if (!operation.empty()) {
            set.allowed["plugin:" + std::string(facility) + "|" + std::string(operation)].push_back(
                mainWindowGrant());
        }
    }
}

} // namespace

// The host is a parameter, so a set can be made for a host other than the build's. It must be a
// bare name, because the https scheme is put in front of it here.
PermissionSet makePermissionSet(std::string_view webHost) {
    PermissionSet set;
    allow(set, "window", windowActions);
    allow(set, "window", windowQueries);
    allow(set, "event", eventOperations);
    allow(set, "app", appOperations);
    allow(set, "webview", webviewOperations);
    allow(set, "image", imageOperations);
    allow(set, "menu", menuOperations);
    allow(set, "path", pathOperations);
    allow(set, "resource", resourceOperations);
    allow(set, "tray", trayOperations);
    allow(set, "opener", openerOperations);
    allow(set, "updater", updaterOperations);

    // The launcher web host's https origin: no port (so only 443) and no path (so every path).
    const nlohmann::json webOrigin = urlEntry("https://" + std::string(webHost));
    // The number links a grant to its list: `fetch_send` gets a grant with scope 3, and
    // `scopes[3]` holds the web origin. Numbers must stay unique, since a repeated one would
    // overwrite the earlier list and leave two operations sharing it.
    for (const auto& [operation, scope] : httpOperations) {
        set.allowed["plugin:http|" + std::string(operation)].push_back(mainWindowGrant(scope));
        set.scopes[scope] = ScopeList{.allow = {webOrigin}, .deny = {}};
    }

    // Only mail, telephone and web addresses are listed; other schemes, such as `file:`, have no
    // entry. The key must match the facility name used in the opener's grants.
    set.facilityScopes["opener"] = ScopeList{
        .allow = {urlEntry("mailto:*"), urlEntry("tel:*"), urlEntry("http://*"), urlEntry("https://*")},
        .deny = {},
    };
    return set;
}

const PermissionSet& permissionSet() {
    // Built on the first call and kept until exit, so callers may hold on to the reference.
    static const PermissionSet set = makePermissionSet(build::webHost);
    return set;
}

} // namespace launcher
