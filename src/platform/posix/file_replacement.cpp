#include "platform/posix/file_replacement.hpp"

#include "platform/posix/name_lock.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launcher::platform {
namespace {

// Reads errno, so call it before another system call can change it.
std::string replacementError(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? "." : file.parent_path();
}

} // namespace

FileReplacement::FileReplacement(std::filesystem::path file, std::string temporary, int fd, unsigned owner,
                                 unsigned group, unsigned mode)
    : m_file(std::move(file)), m_temporary(std::move(temporary)), m_fd(fd), m_owner(owner), m_group(group),
      m_mode(mode) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : m_file(std::move(other.m_file)), m_temporary(std::move(other.m_temporary)),
      m_fd(std::exchange(other.m_fd, -1)), m_owner(other.m_owner), m_group(other.m_group),
      m_mode(other.m_mode), m_size(other.m_size) {
    // A moved-from string need not be empty. Left filled, the destructor of the old object would
    // delete the file the new one is still writing.
    other.m_temporary.clear();
}

FileReplacement::~FileReplacement() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
    }
}

std::expected<FileReplacement, std::string> FileReplacement::begin(const std::filesystem::path& file) {
    struct stat old{};
    if (::stat(file.c_str(), &old) != 0) {
        return std::unexpected(replacementError("stat " + file.string()));
    }
    std::string temporaryName = ".";
    temporaryName.append(file.filename().string()).append(".XXXXXX");
    const std::string pattern = (folderOf(file) / temporaryName).string();
    // A file a sweep took before it was locked is left to the sweep, and another one made.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temporary = pattern;
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            return std::unexpected(replacementError("create a file beside " + file.string()));
        }
        if (lockByName(fd, temporary) != NameLock::Taken) {
            return FileReplacement(file, std::move(temporary), fd, old.st_uid, old.st_gid,
                                   old.st_mode & 07777);
        }
        ::close(fd);
    }
    return std::unexpected("no file beside " + file.string() + " could be locked");
}

std::expected<void, std::string> FileReplacement::failed(std::string_view what) {
    return std::unexpected(replacementError(std::string(what) + " " + m_temporary));
}

std::expected<void, std::string> FileReplacement::writeAt(std::span<const std::uint8_t> bytes,
                                                          std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite may take fewer bytes than offered; the next round continues after those already
        // written.
        const ssize_t wrote =
            ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed("write");
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Ten bytes written at offset 100 make the size 110; a later write at 0 does not shrink it.
    m_size = std::max(m_size, offset + bytes.size());
    return {};
}

std::expected<void, std::string>
FileReplacement::commit(const std::function<void(std::string_view step)>& reached) {
    const auto step = [&](std::string_view name) {
        if (reached) {
            reached(name);
        }
    };
    // A hole at the end (a sparse file's last bytes) would otherwise be cut off.
    if (::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0) {
        return failed("size");
    }
    // Only root can give the file away; for anyone else it is theirs already.
    if (::fchown(m_fd, m_owner, m_group) != 0 && errno != EPERM) {
        return failed("chown");
    }
    if (::fchmod(m_fd, m_mode) != 0) {
        return failed("chmod");
    }
    if (::fsync(m_fd) != 0) {
        return failed("sync");
    }
    step("temp-synced");
    // Still open, and so still locked, until it has its new name: a sweep never takes it midway.
    if (::rename(m_temporary.c_str(), m_file.c_str()) != 0) {
        return std::unexpected(replacementError("rename over " + m_file.string()));
    }
    m_temporary.clear();
    ::close(std::exchange(m_fd, -1)); // synced: nothing is left for the close to report
    step("renamed");
    // The rename itself lasts only once the folder is synced; the content is safe either way.
    if (const int folderFd = ::open(folderOf(m_file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    step("folder-synced");
    return {};
}

bool FileReplacement::isTemporaryName(const std::filesystem::path& file, const std::string& name) {
    // The names mkostemp gives: the dotted file name, a dot and six letters or digits.
    // Appended, not built with operator+: GCC 12 warns falsely of overlapping copies there (-Wrestrict).
    std::string prefix = ".";
    prefix.append(file.filename().string()).append(".");
    return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

void FileReplacement::removeAbandoned(const std::filesystem::path& file) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(file), error)) {
        const std::string path = entry.path().string();
        if (!isTemporaryName(file, entry.path().filename().string())) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info{};
        // Held while it is unlinked, so that no writer takes it up meanwhile.
        if (lockByName(fd, path) == NameLock::Held && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

} // namespace launcher::platform
