// Running a program of this build and reading what it printed; one backend per system.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher::update::test {

struct ProgramRun {
    int status = -1;    // the exit status; -1 when the program could not be run or did not exit
    std::string output; // standard output and standard error
};

// `arguments` are UTF-8 and passed one by one, blanks and all.
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

} // namespace launcher::update::test
