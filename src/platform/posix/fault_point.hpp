// Crash points for tests of what a killed launcher leaves behind.
#pragma once

#include <string_view>

namespace launcher::platform {

// In a test build, LAUNCHER_TEST_KILL_AT="STEP" or "STEP:N" makes the process kill itself with
// SIGKILL the Nth time (the first, without N) it reaches `step`: no clean-up, no destructors, as
// when the power fails or the user ends the process. A release build compiles this to nothing.
void faultPoint(std::string_view step);

} // namespace launcher::platform
