// How GTK and WebKit are set up for one fixed 2D page drawn without GL. Some of these choices exist
// only as the libraries' environment variables, which GDK and WebKit read once as they start.
#pragma once

namespace launcher::shell::gtk {

// Sets the engine's environment variables that the user has not set (as launcher variables, which
// programs the launcher starts do not get). Call it before GTK opens the display and before the
// first web context exists.
void prepareEngineEnvironment();

} // namespace launcher::shell::gtk
