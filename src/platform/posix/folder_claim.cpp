// The claim is an flock on the folder itself, which the kernel drops when its holder ends.
#include "platform/folder_claim.hpp"

#include "platform/posix/name_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launcher::platform {
namespace {

// A folder of a sweep's, or one the system cannot lock (the sweeps then leave it alone), is
// claimed for a live run; only a lock held makes a sweep's claim.
int lockedFolder(const std::filesystem::path& folder, NameLock needed) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const NameLock lock = lockByName(fd, folder);
    if (lock == NameLock::Taken || (needed == NameLock::Held && lock != NameLock::Held)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<FolderClaim> FolderClaim::claimNew(const std::filesystem::path& folder) {
    const int fd = lockedFolder(folder, NameLock::Unsupported);
    if (fd < 0) {
        return std::nullopt;
    }
    return FolderClaim(fd);
}

std::optional<FolderClaim> FolderClaim::claimAbandoned(const std::filesystem::path& folder) {
    const int fd = lockedFolder(folder, NameLock::Held);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        return std::nullopt;
    }
    return FolderClaim(fd);
}

std::optional<std::vector<std::filesystem::path>>
FolderClaim::entries(const std::filesystem::path& folder) const {
    std::vector<std::filesystem::path> names;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    for (; !error && listing != std::filesystem::directory_iterator(); listing.increment(error)) {
        names.push_back(listing->path().filename());
    }
    if (error) {
        return std::nullopt;
    }
    return names;
}

void FolderClaim::release() {
    if (m_handle >= 0) {
        ::close(static_cast<int>(std::exchange(m_handle, -1)));
    }
}

} // namespace launcher::platform
