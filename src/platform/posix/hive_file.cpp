#include "platform/posix/hive_file.hpp"

#include "platform/posix/fault_point.hpp"
#include "platform/posix/file_write.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launcher::platform {
namespace {

std::string systemError(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(systemError("open " + file.string()));
    }
    std::string content;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::string error = systemError("read " + file.string());
            ::close(fd);
            return std::unexpected(error);
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

std::expected<void, std::string> replaceFileAtomically(const std::filesystem::path& file,
                                                       std::string_view content) {
    struct stat old{};
    if (::stat(file.c_str(), &old) != 0) {
        return std::unexpected(systemError("stat " + file.string()));
    }
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::string temporaryName = ".";
    temporaryName.append(file.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / temporaryName).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(systemError("create a file beside " + file.string()));
    }
    const auto fail = [&](std::string_view what) {
        std::string error = systemError(what);
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    };
    faultPoint("hive-temp-created");
    // Written in two halves so that a crash test can stop the process between them.
    const std::size_t half = content.size() / 2;
    if (!writeAll(fd, content.substr(0, half))) {
        return fail("write " + temporary);
    }
    faultPoint("hive-temp-half-written");
    if (!writeAll(fd, content.substr(half))) {
        return fail("write " + temporary);
    }
    faultPoint("hive-temp-written");
    // Only root can give the file away; for anyone else it is theirs already.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
        return fail("chown " + temporary);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        return fail("chmod " + temporary);
    }
    if (::fsync(fd) != 0) {
        return fail("sync " + temporary);
    }
    faultPoint("hive-temp-synced");
    if (::close(fd) != 0) {
        std::string error = systemError("close " + temporary);
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        std::string error = systemError("rename over " + file.string());
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    }
    faultPoint("hive-renamed");
    // The rename itself lasts only once the folder is synced; the content is safe either way.
    if (const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    faultPoint("hive-folder-synced");
    return {};
}

void removeAbandonedReplacements(const std::filesystem::path& file) {
    // The names mkostemp gives: the dotted file name, a dot and six letters or digits.
    const std::string prefix = "." + file.filename().string() + ".";
    const auto isReplacement = [&prefix](const std::string& name) {
        return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    };
    std::error_code error;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (isReplacement(entry.path().filename().string()) && entry.symlink_status(error).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

std::expected<FolderLock, std::string> FolderLock::acquire(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(systemError("open " + folder.string()));
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            std::string error = systemError("lock " + folder.string());
            ::close(fd);
            return std::unexpected(std::move(error));
        }
    }
    return FolderLock(fd);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

} // namespace launcher::platform
