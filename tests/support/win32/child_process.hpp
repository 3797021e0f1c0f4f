// Running a program of the Windows build as a child and collecting what it wrote.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace launcher::test {

struct ChildRun {
    std::uint32_t exitCode = 0;
    std::string output; // standard output and standard error, in the order written
};

// Starts `program` with the command-line tail `arguments`, waits for it to end and answers its exit
// code and output. The child inherits this process's environment and working folder.
std::expected<ChildRun, std::string> runChild(const std::filesystem::path& program,
                                              std::u16string_view arguments);

} // namespace launcher::test
