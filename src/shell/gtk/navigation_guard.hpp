// Keeps every window on the program's own origins.
#pragma once

#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace launcher::shell::gtk {

// Refuses every navigation, new window and frame load that leaves `allowedOrigins`,
// including the navigation WebKit starts when a file is dropped on the window.
void guardNavigation(WebKitWebView* view, const std::vector<std::string>& allowedOrigins);

} // namespace launcher::shell::gtk
