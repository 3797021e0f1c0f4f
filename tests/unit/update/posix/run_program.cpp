/*
 * Runs a program through the shell with popen, collects both output streams until the pipe ends
 * and turns the wait status into an exit status.
 */
#include "run_program.hpp"

#include <cstdio>
#include <sys/wait.h>

namespace launcher::update::test {
namespace {

// Inside single quotes the shell changes nothing, so just the quote itself needs care: it's
// becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::string command = shellQuoted(program.string());
    for (const auto& argument : arguments) {
        command += " " + shellQuoted(argument);
    }
    command += " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        run.output.append(buffer, read);
    }
    const int status = ::pclose(pipe);
    // -1 also stands for a wait that failed or a shell that did not exit by itself.
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace launcher::update::test
