#include "platform/known_folders.hpp"

#include "platform/win32/wide_text.hpp"

// clang-format off: the shell headers need <windows.h> before them.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace launcher::platform {

std::expected<std::filesystem::path, std::string> applicationDataFolder(std::string_view identifier) {
    if (identifier.empty() || identifier.find_first_of("\\/:") != std::string_view::npos) {
        return std::unexpected("not a folder name: " + std::string(identifier));
    }
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
    if (FAILED(result)) {
        CoTaskMemFree(folder);
        return std::unexpected("no local application-data folder");
    }
    std::filesystem::path path(folder);
    CoTaskMemFree(folder);
    return path / std::filesystem::u8path(identifier);
}

std::expected<std::filesystem::path, std::string> temporaryDirectory() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) {
        return std::unexpected("no temporary directory");
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

} // namespace launcher::platform
