#include "platform/standard_output.hpp"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace launcher::platform {

bool writeStandardOutputLine(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    std::string_view left = bytes;
    while (!left.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, left.data(), left.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false; // closed, or a pipe whose reader is gone (SIGPIPE is ignored)
        }
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace launcher::platform
