// The standard streams: guarding their numbers, the program's lines for the player on standard
// output and standard error, and the copy of them that goes to its log file.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace launcher::platform {

// Gives standard input, output and error a harmless target (the null device) when the process was
// started with one of them closed, so that a file opened later cannot take that number and receive
// what was meant for the stream. No effect on a stream that is open, even if broken: a write to a
// pipe whose reader is gone fails with an error rather than ending the process.
void ensureStandardStreams();

// Standard output, written straight to the stream's handle, past the C library's buffer and its
// lock: a write that blocks on a full pipe then holds up its own thread only, never a thread that
// flushes the C streams (as the exit does). Writes `line` and the system's line ending; false when
// the stream is closed or broken. Blocks while a pipe nobody reads is full. Makes no log copy.
bool writeStandardOutputLine(std::string_view line);

// Standard error (through the C stream, so that its lines keep their order with the libraries'
// own), and the log copy.
void writeStandardErrorLine(std::string_view line);

enum class OutputStream : std::uint8_t { Output, Error };

// Where the copy of each line goes: set once at start-up, before other threads print. It must
// never block. Unset, copies go nowhere.
using OutputCopy = std::function<void(OutputStream stream, std::string_view line)>;
void setOutputCopy(OutputCopy copy);

// Hands one line to the copy, for a line written to its stream some other way.
void copyOutputLine(OutputStream stream, std::string_view line);

} // namespace launcher::platform
