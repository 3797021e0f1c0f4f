// The seam to the platform layer's process start: the shell's "open" verb, shown normally, no
// owner window, no working folder. Replace with the platform layer's interface once it exists.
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
