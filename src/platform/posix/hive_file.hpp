// Reading and replacing a hive file safely, and the lock that keeps two launchers from
// interleaving their changes.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace launcher::platform {

std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& file);

// Puts `content` in place of `file` in one step: a temporary file beside it, written, synced and
// given the old file's mode and owner, is renamed over it. On failure the old file is untouched.
std::expected<void, std::string> replaceFileAtomically(const std::filesystem::path& file,
                                                       std::string_view content);

// Removes the temporary files replaceFileAtomically leaves beside `file` when its writer is killed
// mid-write. Only for a caller that holds the lock every writer of `file` holds while it writes:
// no writer is then alive, so every such file is abandoned.
void removeAbandonedReplacements(const std::filesystem::path& file);

// How a registry replaces its hive file. The default is replaceFileAtomically; tests hand in one
// that fails on purpose.
using HiveReplacer = std::function<std::expected<void, std::string>(const std::filesystem::path& file,
                                                                    std::string_view content)>;

// An exclusive flock on a folder (the prefix), held until destruction. The folder rather than
// the hive is locked because the hive's inode changes with every replacement.
class FolderLock {
public:
    static std::expected<FolderLock, std::string> acquire(const std::filesystem::path& folder);

    FolderLock(FolderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace launcher::platform
