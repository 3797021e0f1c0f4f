// How GTK and WebKit are set up for one fixed 2D page drawn without GL. Some of these choices exist
// only as the libraries' environment variables, which GDK and WebKit read once as they start.
#pragma once

#include <string>
#include <vector>

namespace launcher::shell::gtk {

// Sets the engine's environment variables that the user has not set. Call it before GTK opens the
// display and before the first web context exists.
void prepareEngineEnvironment();

// The variables prepareEngineEnvironment set (not those the user had set): programs the launcher
// opens for the user get the environment without them.
const std::vector<std::string>& engineVariablesSet();

} // namespace launcher::shell::gtk
