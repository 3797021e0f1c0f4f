/*
 * Creates an empty file that only its owner may read or write; O_EXCL leaves an existing file or
 * link untouched.
 */
#include "platform/private_file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace launcher::platform {

void createPrivateFile(const std::filesystem::path& file) {
    if (const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
        close(fd);
    }
}

} // namespace launcher::platform
