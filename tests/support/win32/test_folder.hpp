// Files and folders for the Windows tests, inside the Wine prefix's temporary directory, and the
// environment helpers they use.
#pragma once

#include "support/environment.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::test {

// A new folder in the temporary directory, its name with a blank and Cyrillic letters.
using TestFolder = TempDir;

std::string readFile(const std::filesystem::path& file);

// The path as UTF-8 text.
std::string utf8(const std::filesystem::path& path);

// What the recording stand-in program was given (see recording_program.cpp).
struct Recording {
    std::string tail;
    std::string cwd;
    std::string show;
    std::vector<std::string> args;
    std::vector<std::string> environment; // "NAME=value"
};

// Waits for and reads the record of the stand-in copy `program`, a program that runs on its own
// schedule; nullopt when none appears (after a generous minute, so a slow machine does not fail).
std::optional<Recording> awaitRecording(const std::filesystem::path& program);

// Removes the record of `program`, so that the next one can be told apart; waits while Wine still
// holds the file. False when it cannot be removed.
bool removeRecording(const std::filesystem::path& program);

// The recording stand-in program of this build.
std::filesystem::path recordingProgram();

} // namespace launcher::test
