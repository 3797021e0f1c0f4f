/*
 * Repeats write() and drops from the view what each call took, so a short write resumes at the
 * first unwritten byte; empty content succeeds without a call.
 */
#include "platform/posix/file_write.hpp"

#include <cerrno>
#include <unistd.h>

namespace launcher::platform {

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

} // namespace launcher::platform
