#include "platform/standard_streams.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace launcher::platform {
namespace {

// Writes all of `content`, retrying after interruptions and short writes; false on an error.
// Blocks as long as the descriptor does.
bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void ensureStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free number, which is this one: the lower ones are open by now.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != stream) {
            ::dup2(null, stream);
            ::close(null);
        }
    }
    // A write to a pipe whose reader is gone then fails with EPIPE, as on Windows.
    std::signal(SIGPIPE, SIG_IGN);
}

bool writeStandardOutputLine(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    // Fails on a closed stream, or a pipe whose reader is gone (SIGPIPE is ignored).
    return writeAll(STDOUT_FILENO, bytes);
}

} // namespace launcher::platform
