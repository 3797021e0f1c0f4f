// The claim is an open handle to the folder, which the system closes with its holder. A live run's
// handle shares reading only, so no one may open the folder for writing meanwhile; a sweep's handle
// is opened for writing (adding files), so it fails while a live run holds the folder, and a live
// run's claim fails while a sweep holds one. Neither keeps its holder from listing the folder or
// changing what is in it.
#include "platform/folder_claim.hpp"

#include <utility>
#include <windows.h>

namespace launcher::platform {
namespace {

std::intptr_t openFolder(const std::filesystem::path& folder, DWORD access, DWORD sharing) {
    const HANDLE handle = CreateFileW(folder.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

} // namespace

std::optional<FolderClaim> FolderClaim::claimNew(const std::filesystem::path& folder) {
    const std::intptr_t handle = openFolder(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ);
    if (handle == -1) {
        return std::nullopt;
    }
    return FolderClaim(handle);
}

std::optional<FolderClaim> FolderClaim::claimAbandoned(const std::filesystem::path& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::nullopt;
    }
    const std::intptr_t handle =
        openFolder(folder, FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (handle == -1) {
        return std::nullopt;
    }
    return FolderClaim(handle);
}

void FolderClaim::release() {
    if (m_handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(std::exchange(m_handle, -1)));
    }
}

} // namespace launcher::platform
