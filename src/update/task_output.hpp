// Lines the update task writes to the standard streams.
#pragma once

#include <cstdio>
#include <string_view>

namespace launcher::update {

// Writes `line` and a line feed and flushes at once. A stream that is closed, full of errors or a
// pipe nobody reads any more (SIGPIPE is ignored at start-up) is not an error: the line is lost.
void writeLine(std::FILE* stream, std::string_view line);

} // namespace launcher::update
