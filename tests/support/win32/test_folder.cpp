/*
 * Waits for, parses and deletes the record files that the recording program writes beside itself,
 * with small file and path helpers. Both waiting functions retry every 20 ms for about a minute.
 * awaitRecording() accepts any finished record, even one from an earlier run, so removeRecording()
 * has to come before the next start of the same copy.
 */
#include "support/win32/test_folder.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace launcher::test {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    // A file that is missing or cannot be opened gives an empty string, which awaitRecording()
    // takes as "not ready yet".
    content << in.rdbuf();
    return content.str();
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string bytes = path.u8string();
    return std::string(bytes.begin(), bytes.end());
}

std::optional<Recording> awaitRecording(const std::filesystem::path& program) {
    std::filesystem::path record = program;
    record += ".record";
    // Right after the rename Wine may still hold the file shut for a moment: read until the last
    // line is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string content;
    while (!(content = readFile(record)).ends_with("end\n")) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Recording recording;
    std::istringstream lines(content);
    // Only the prefix is cut off, so "env=TEMP=C:\x" is kept as "TEMP=C:\x". The closing "end"
    // matches no prefix and is dropped.
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("tail=")) {
            recording.tail = line.substr(5);
        } else if (line.starts_with("cwd=")) {
            recording.cwd = line.substr(4);
        } else if (line.starts_with("show=")) {
            recording.show = line.substr(5);
        } else if (line.starts_with("arg=")) {
            recording.args.push_back(line.substr(4));
        } else if (line.starts_with("env=")) {
            recording.environment.push_back(line.substr(4));
        }
    }
    return recording;
}

bool removeRecording(const std::filesystem::path& program) {
    std::filesystem::path record = program;
    record += ".record";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::error_code error;
    // The comma makes `error` alone decide: remove() returns false without an error when there is
    // no file, and that counts as success at once. Only a real failure, such as a file still held
    // open, is retried.
    while (std::filesystem::remove(record, error), error) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::filesystem::path recordingProgram() {
    // A Linux path of the build tree; Wine reaches it through the drive of the working folder.
    return std::filesystem::absolute(LAUNCHER_RECORDING_PROGRAM);
}

} // namespace launcher::test
