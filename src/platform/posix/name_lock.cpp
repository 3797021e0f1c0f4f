#include "platform/posix/name_lock.hpp"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace launcher::platform {

NameLock lockByName(int fd, const std::filesystem::path& path) {
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        return NameLock::Taken;
    }
    const bool unsupported = locked != 0;
    struct stat held{};
    struct stat named{};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0 || ::lstat(path.c_str(), &named) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        return NameLock::Taken;
    }
    return unsupported ? NameLock::Unsupported : NameLock::Held;
}

} // namespace launcher::platform
