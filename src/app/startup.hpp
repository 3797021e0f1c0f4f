// The program's start-up: assembles the application, builds its context and runs it.
#pragma once

#include "app/app_context.hpp"

namespace launcher::app {

// Exit status of every fatal start-up stop.
inline constexpr int fatalExitStatus = 101;

int runLauncher(int argc, char** argv, const ContextFactory& buildContext);

} // namespace launcher::app
