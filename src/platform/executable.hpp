// The running program itself.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace launcher::platform {

// The absolute path of the running executable; the error says why it could not be found out.
std::expected<std::filesystem::path, std::string> executablePath();

// Gives standard input, output and error a harmless target (the null device) when the process was
// started with one of them closed, so that a file opened later cannot take that number and receive
// what was meant for the stream. No effect on a stream that is open, even if broken: a write to a
// pipe whose reader is gone fails with an error rather than ending the process.
void ensureStandardStreams();

} // namespace launcher::platform
