/*
 * Builds a new version of an existing file under a temporary name in the same folder, then renames
 * it over the original. begin() records the old owner and mode and opens the temporary file,
 * writeAt() fills it in any order, and commit() finishes it. The descriptor and the temporary name
 * mark what the object still has to clean up: -1 and an empty string mean nothing is left. An
 * object destroyed before a successful commit() closes and deletes its temporary file.
 */
#include "platform/posix/file_replacement.hpp"

#include <algorithm>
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
    // A bare file name has no parent path and means the current folder. The temporary file has to
    // share the folder, because rename() cannot cross file systems.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::string temporaryName = ".";
    temporaryName.append(file.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / temporaryName).string();
    // mkostemp replaces the six X's in place, so `temporary` holds the real name afterwards.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(replacementError("create a file beside " + file.string()));
    }
    // The mask keeps the permission, set-id and sticky bits and drops the file type.
    return FileReplacement(file, std::move(temporary), fd, old.st_uid, old.st_gid, old.st_mode & 07777);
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
    // Comes after fchown, which can clear the set-id bits.
    if (::fchmod(m_fd, m_mode) != 0) {
        return failed("chmod");
    }
    // The content must reach the disk before the rename, or a power failure could leave the new
    // name on an incomplete file.
    if (::fsync(m_fd) != 0) {
        return failed("sync");
    }
    step("temp-synced");
    // Given up before close(), so that the destructor does not close the number again, even when
    // close() reports an error.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        return failed("close");
    }
    if (::rename(m_temporary.c_str(), m_file.c_str()) != 0) {
        return std::unexpected(replacementError("rename over " + m_file.string()));
    }
    // The temporary name is gone, so the destructor has nothing to delete. From here on no error
    // is returned, as the old file is already replaced.
    m_temporary.clear();
    step("renamed");
    // The rename itself lasts only once the folder is synced; the content is safe either way.
    const std::filesystem::path folder = m_file.parent_path().empty() ? "." : m_file.parent_path();
    if (const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    step("folder-synced");
    return {};
}

} // namespace launcher::platform
