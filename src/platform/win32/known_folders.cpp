#include "platform/known_folders.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"

#include <vector>

// clang-format off: the shell headers need <windows.h> before them.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace launcher::platform {

std::expected<std::filesystem::path, std::string> applicationDataFolder(std::string_view identifier) {
    const auto name = encoding::utf8ToUtf16(identifier);
    if (!name || name->empty() || *name == u"." || *name == u".." ||
        name->find_first_of(u"\\/:") != std::u16string::npos) {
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
    return path / toWide(*name);
}

std::expected<std::filesystem::path, std::string> applicationStateFolder(std::string_view identifier) {
    return applicationDataFolder(identifier);
}

std::expected<std::filesystem::path, std::string> temporaryDirectory() {
    // The first call answers the size with the NUL, the second the length without it; the folder
    // may change in between, so ask until it fits.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = 0;
    while ((length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data())) >= buffer.size()) {
        buffer.resize(length);
    }
    if (length == 0) {
        return std::unexpected("no temporary directory");
    }
    std::wstring folder(buffer.data(), length);
    // "C:\Temp\" names the same folder as "C:\Temp"; a root keeps its separator.
    if (folder.size() > 3 && folder.back() == L'\\') {
        folder.pop_back();
    }
    return std::filesystem::path(folder);
}

} // namespace launcher::platform
