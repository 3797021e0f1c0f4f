// The hand-over's view of a process start: the shell's "open" verb, shown, no owner window, no
// working folder. `ShellInstallerStarter` (system_hand_over.hpp) puts it on the platform layer.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace launcher::update {

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;

    // `parameters` is one UTF-8 command-line text. The error says why the start failed.
    virtual std::expected<void, std::string> open(const std::filesystem::path& file,
                                                  std::string_view parameters) = 0;
};

} // namespace launcher::update
