// This process and the programs it starts: its own executable, its end, and starting another
// program the way the Windows shell does (ShellExecuteW).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace launcher::platform {

// The absolute path of the running executable; the error says why it could not be found out.
std::expected<std::filesystem::path, std::string> executablePath();

// Ends the process at once with `status`, after flushing standard output. Other threads are
// stopped where they stand; no static destructors run.
[[noreturn]] void exitProcess(int status);

// Win32 show commands.
enum class ShowMode : std::uint8_t {
    Hide = 0,
    Normal = 1, // SW_SHOWNORMAL
    Show = 5,   // SW_SHOW
};

struct ShellExecuteRequest {
    std::u16string verb;       // "open", "runas"; empty is "open"
    std::u16string file;       // program to start
    std::u16string parameters; // one Windows command-line tail; empty for none
    std::u16string directory;  // working folder; empty keeps the default
    ShowMode show = ShowMode::Normal;
};

enum class StartError : std::uint8_t {
    NotFound,    // the program or its working folder does not exist
    Declined,    // the user or the system refused (for example the consent prompt)
    Unsupported, // a verb or file kind this system cannot start
    Failed,
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;

    // Starts the program and returns without waiting for it. Success means the system reported
    // that the program was started.
    virtual std::expected<void, StartError> shellExecute(const ShellExecuteRequest& request) = 0;
};

std::unique_ptr<ProcessStarter> makeSystemProcessStarter();

} // namespace launcher::platform
