// Connects a window's web view to the page bridge: the injected script and the message handler.
#pragma once

#include "shell/gtk/main_window.hpp"
#include "shell/shell.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace launcher::shell::gtk {

inline constexpr const char* bridgeHandlerName = "tarvel";

void connectPageBridge(MainWindow& window, const ShellHooks& hooks, const std::vector<std::string>& origins);

// Dispatches the host event into the window's top frame while it shows one of `origins` (see
// sendPageEvent); a detail that is not JSON is dropped.
void dispatchPageEvent(MainWindow& window, std::string_view name, std::string_view detailJson,
                       const std::vector<std::string>& origins);

} // namespace launcher::shell::gtk
