#include "shell/shell.hpp"

#include <gio/gio.h>

namespace launcher::shell {

std::expected<void, std::string> openWithDefaultHandler(const std::string& uri) {
    // GIO hands the URI to the handler as one argument; no shell ever sees it.
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) == FALSE) {
        std::string message = error != nullptr ? error->message : "no handler";
        g_clear_error(&error);
        return std::unexpected("failed to open " + uri + ": " + message);
    }
    return {};
}

} // namespace launcher::shell
