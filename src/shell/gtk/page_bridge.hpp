// Connects a window's web view to the page bridge: the injected script and the message handler.
#pragma once

#include "shell/gtk/main_window.hpp"
#include "shell/shell.hpp"

#include <string>
#include <vector>

namespace launcher::shell::gtk {

inline constexpr const char* bridgeHandlerName = "tarvel";

void connectPageBridge(MainWindow& window, const ShellHooks& hooks, const std::vector<std::string>& origins);

} // namespace launcher::shell::gtk
