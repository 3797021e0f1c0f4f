// The program's start-up: assembles the application, builds its context and runs it.
#pragma once

#include "app/app_context.hpp"

namespace launcher::net {
class HttpClient;
} // namespace launcher::net

namespace launcher::app {

// Exit status of every fatal start-up stop.
inline constexpr int fatalExitStatus = 101;

int runLauncher(int argc, char** argv, const ContextFactory& buildContext);

// The program's one HTTP client: made as the application is assembled, its first work the warm-up
// of the connections to the feeds' host once the shell starts making the window, its I/O thread
// runs every transfer until the window has closed and the exit clean-up has run (or until a fatal
// stop). It is never destroyed.
net::HttpClient& sharedHttpClient();

// Whether the window has closed and the application is ending. Thread-safe.
bool applicationEnding();

} // namespace launcher::app
