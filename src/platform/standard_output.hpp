// Lines on standard output written straight to the stream's handle, past the C library's buffer
// and its lock: a write that blocks on a full pipe then holds up its own thread only, never a
// thread that flushes the C streams (as the exit does).
#pragma once

#include <string_view>

namespace launcher::platform {

// Writes `line` and the system's line ending; false when the stream is closed or broken. Blocks
// while a pipe nobody reads is full.
bool writeStandardOutputLine(std::string_view line);

} // namespace launcher::platform
