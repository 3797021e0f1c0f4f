#include "platform/environment.hpp"
#include "shell/shell.hpp"

#include <gio/gio.h>

namespace launcher::shell {

std::expected<void, std::string> openWithDefaultHandler(const std::string& uri) {
    // The handler (a browser, say) gets the user's environment, not the engine settings that were
    // chosen for the launcher's own window.
    GAppLaunchContext* launch = g_app_launch_context_new();
    for (const platform::LauncherVariable& own : platform::launcherVariables()) {
        if (own.userValue) {
            g_app_launch_context_setenv(launch, own.name.c_str(), own.userValue->c_str());
        } else {
            g_app_launch_context_unsetenv(launch, own.name.c_str());
        }
    }
    // GIO hands the URI to the handler as one argument; no shell ever sees it.
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(uri.c_str(), launch, &error);
    g_object_unref(launch);
    if (opened == FALSE) {
        std::string message = error != nullptr ? error->message : "no handler";
        g_clear_error(&error);
        return std::unexpected("failed to open " + uri + ": " + message);
    }
    return {};
}

} // namespace launcher::shell
