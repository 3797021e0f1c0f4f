// The program's log: a copy of every line it writes on standard output and standard error, with a
// time stamp, in a file the player can send when asking for help (the Windows program has no
// console). Lines are written by a thread of their own: a slow or full disk never holds up the
// program, and lines beyond the queue's bound are dropped. Secrets never reach the file.
#pragma once

#include "platform/standard_streams.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace launcher::runtime {

// From now on every line printed through platform/standard_streams.hpp is copied to `file`
// (bounded as LogFile). Call it once at start-up, before other threads print.
void startProgramLog(std::filesystem::path file);

// `secret` (the bridge's call key, say) is written as "[hidden]" in every later line.
void hideFromLog(std::string secret);

// Waits at most `limit` until the lines so far are written; for the exit.
void drainProgramLog(std::chrono::milliseconds limit);

// The line as the log holds it: "2027-01-02T07:49:01.123Z err: text", with every hidden secret and
// the value of a Cookie or Set-Cookie header replaced by "[hidden]".
std::string logLine(std::chrono::system_clock::time_point at, platform::OutputStream stream,
                    std::string_view line);

} // namespace launcher::runtime
