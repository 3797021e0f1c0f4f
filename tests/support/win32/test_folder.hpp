// Files and folders for the Windows tests, inside the Wine prefix's temporary directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::test {

// A new folder in the temporary directory, removed with its content at the end. Its name holds a
// blank and Cyrillic letters, so paths through it test more than ASCII.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string readFile(const std::filesystem::path& file);

// The path as UTF-8 text.
std::string utf8(const std::filesystem::path& path);

// What the recording stand-in program was given (see recording_program.cpp).
struct Recording {
    std::string tail;
    std::string cwd;
    std::string show;
    std::vector<std::string> args;
};

// Waits for and reads the record of the stand-in copy `program`, a program that runs on its own
// schedule; nullopt when none appears (after a generous minute, so a slow machine does not fail).
std::optional<Recording> awaitRecording(const std::filesystem::path& program);

// Removes the record of `program`, so that the next one can be told apart; waits while Wine still
// holds the file. False when it cannot be removed.
bool removeRecording(const std::filesystem::path& program);

// The recording stand-in program of this build.
std::filesystem::path recordingProgram();

// Sets a variable of this process (which its children inherit) and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(std::u16string name, std::optional<std::u16string> value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::u16string m_name;
    std::optional<std::u16string> m_old;
};

} // namespace launcher::test
