// A claim a live run holds on a folder it works in, so that another run can tell the folder from
// one a run that died left behind. The system ends the claim with its holder, however it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace launcher::platform {

class FolderClaim {
public:
    // Claims `folder`, which this run has just made. Nothing when another holds it (a run sweeping
    // it away) or it is no longer there: the caller makes another.
    static std::optional<FolderClaim> claimNew(const std::filesystem::path& folder);

    // For a sweep: claims `folder` when it is a folder (not a link) that no live run holds, and on
    // Linux this user's (on Windows the temporary directory is the user's own); nothing otherwise. While it
    // is held, no run can claim it anew, and the sweep may remove it (releasing the claim afterwards).
    static std::optional<FolderClaim> claimAbandoned(const std::filesystem::path& folder);

    FolderClaim(FolderClaim&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}
    FolderClaim& operator=(FolderClaim&& other) noexcept {
        if (this != &other) {
            release();
            m_handle = std::exchange(other.m_handle, -1);
        }
        return *this;
    }
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    ~FolderClaim() { release(); }

    // The names of the folder's entries, read through the claim (on Windows a sweep's claim keeps
    // even its holder from listing the folder otherwise); nothing when it cannot be listed.
    std::optional<std::vector<std::filesystem::path>> entries(const std::filesystem::path& folder) const;

    // Ends the claim now. A claimed folder cannot be removed on Windows until then.
    void release();

private:
    explicit FolderClaim(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle = -1;
};

} // namespace launcher::platform
