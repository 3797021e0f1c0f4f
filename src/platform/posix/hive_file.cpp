#include "platform/posix/hive_file.hpp"

#include "platform/posix/fault_point.hpp"
#include "platform/posix/file_replacement.hpp"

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
            // The message is made before close(), which may change errno.
            const std::string error = systemError("read " + file.string());
            ::close(fd);
            return std::unexpected(error);
        }
        // Zero bytes mean the end of the file; an empty file gives an empty string, not an error.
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
    // Each early return below destroys this object, which deletes the temporary file and leaves
    // `file` alone.
    auto replacement = FileReplacement::begin(file);
    if (!replacement) {
        return std::unexpected(std::move(replacement.error()));
    }
    faultPoint("hive-temp-created");
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    // Written in two halves so that a crash test can stop the process between them.
    const std::size_t half = content.size() / 2;
    if (auto written = replacement->writeAt(bytes.first(half), 0); !written) {
        return written;
    }
    faultPoint("hive-temp-half-written");
    if (auto written = replacement->writeAt(bytes.subspan(half), half); !written) {
        return written;
    }
    faultPoint("hive-temp-written");
    // The steps of commit() become fault points of their own, "renamed" for instance as
    // "hive-renamed".
    return replacement->commit([](std::string_view step) {
        std::string point = "hive-";
        point.append(step);
        faultPoint(point);
    });
}

void removeAbandonedReplacements(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (FileReplacement::isTemporaryName(file, entry.path().filename().string()) &&
            entry.symlink_status(error).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

std::expected<FolderLock, std::string> FolderLock::acquire(const std::filesystem::path& folder) {
    // O_CLOEXEC matters for the lock too: a started program that inherited the descriptor would
    // keep the folder locked after this process closes its own.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(systemError("open " + folder.string()));
    }
    // Waits as long as another holder has the lock; a signal only restarts the wait.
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
        // Closing the descriptor releases the lock held so far before the other one is taken over.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FolderLock::~FolderLock() {
    // A moved-from lock has -1 here and releases nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

} // namespace launcher::platform
