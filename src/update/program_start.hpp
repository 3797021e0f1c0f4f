// Starting the new version of the program after a Linux update, and watching it until it has
// shown its window (it then removes the previous version kept beside it).
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace launcher::update {

class StartedProgram {
public:
    virtual ~StartedProgram() = default;
    // Its exit status once it has ended; nothing while it runs. Does not wait.
    virtual std::optional<int> ended() = 0;
};

// Starts `program` with `arguments` (argv[1...], bytes as they are); the error says why it could
// not be started.
using ProgramStarter = std::function<std::expected<std::unique_ptr<StartedProgram>, std::string>(
    const std::filesystem::path& program, const std::vector<std::string>& arguments)>;

// Linux: a child process of ours with this process's environment. Windows: none (the installer
// starts the new version itself).
ProgramStarter systemProgramStarter();

} // namespace launcher::update
