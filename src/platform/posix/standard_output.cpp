#include "platform/standard_output.hpp"

#include "platform/posix/file_write.hpp"

#include <string>
#include <unistd.h>

namespace launcher::platform {

bool writeStandardOutputLine(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    // Fails on a closed stream, or a pipe whose reader is gone (SIGPIPE is ignored).
    return writeAll(STDOUT_FILENO, bytes);
}

} // namespace launcher::platform
