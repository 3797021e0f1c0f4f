// The application's exit clean-up: what runs when the application ends normally, and also before
// the update hand-over ends the process at once.
#pragma once

#include <functional>

namespace launcher::app {

// Adds a step; steps run in the reverse order of their registration. Thread-safe.
void atExitCleanUp(std::function<void()> step);

// Runs the registered steps (once in the life of the process; later calls only flush), then flushes
// standard output and standard error. Thread-safe.
void runExitCleanUp();

} // namespace launcher::app
