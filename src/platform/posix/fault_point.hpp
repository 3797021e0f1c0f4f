// Crash points for tests of what a killed launcher leaves behind.
#pragma once

#include <functional>
#include <string_view>

namespace launcher::platform {

// In a test build, LAUNCHER_TEST_KILL_AT="STEP" or "STEP:N" makes the process kill itself with
// SIGKILL the Nth time (the first, without N) it reaches `step`: no clean-up, no destructors, as
// when the power fails or the user ends the process. A release build compiles this to nothing.
void faultPoint(std::string_view step);

// In a test build, `action` runs at every fault point the process reaches, with the step's name,
// so that a test can make something happen at an exact step of a write (a server starting, say).
// Set it before the code under test runs and clear it (nullptr) after; a release ignores it.
void onFaultPoint(std::function<void(std::string_view step)> action);

} // namespace launcher::platform
