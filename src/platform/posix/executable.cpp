#include "platform/executable.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace launcher::platform {

std::expected<std::filesystem::path, std::string> executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected("could not read /proc/self/exe: " + error.message());
    }
    return path;
}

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

} // namespace launcher::platform
