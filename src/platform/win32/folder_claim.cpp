// The claim is an open handle to the folder, which the system closes with its holder. A live run's
// handle does not share deletion; a sweep's asks for the right to delete, so it fails while a live
// run holds the folder, and a live run's claim fails while a sweep holds one. (Wine lists a folder
// through a handle that does not share deletion either, so the sweep lists through its own.)
#include "platform/folder_claim.hpp"

#include <cstddef>
#include <string>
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
    const std::intptr_t handle = openFolder(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE);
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
    const std::intptr_t handle = openFolder(folder, DELETE | FILE_LIST_DIRECTORY,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (handle == -1) {
        return std::nullopt;
    }
    return FolderClaim(handle);
}

std::optional<std::vector<std::filesystem::path>>
FolderClaim::entries(const std::filesystem::path& /*folder*/) const {
    std::vector<std::filesystem::path> names;
    alignas(FILE_ID_BOTH_DIR_INFO) std::byte buffer[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(m_handle), kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        for (auto* info = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(buffer);;
             info = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<std::byte*>(info) +
                                                             info->NextEntryOffset)) {
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                names.emplace_back(name);
            }
            if (info->NextEntryOffset == 0) {
                break;
            }
        }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        return std::nullopt;
    }
    return names;
}

void FolderClaim::release() {
    if (m_handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(std::exchange(m_handle, -1)));
    }
}

} // namespace launcher::platform
