#include "platform/files.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"

#include <utility>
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

// The Windows update goes through an installer in the temporary directory, which asks for the
// rights it needs; the program's own folder is never written by the launcher.
bool folderWritable(const std::filesystem::path& /*folder*/) {
    return true;
}

// The user's own folders (the local application-data folder) already admit the user alone; a new
// file inherits that.
void createPrivateFile(const std::filesystem::path& file) {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
}

namespace {

std::string systemError(const char* step) {
    return std::string(step) + " failed (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

std::expected<MappedFile, std::string> MappedFile::open(const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(systemError("CreateFileW"));
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || static_cast<ULONGLONG>(size.QuadPart) > SIZE_MAX) {
        const std::string error = systemError("GetFileSizeEx");
        CloseHandle(handle);
        return std::unexpected(error);
    }
    if (size.QuadPart == 0) {
        CloseHandle(handle);
        return MappedFile(nullptr, 0); // an empty file cannot be mapped
    }
    const HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        const std::string error = systemError("CreateFileMappingW");
        CloseHandle(handle);
        return std::unexpected(error);
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const std::string error = view == nullptr ? systemError("MapViewOfFile") : std::string();
    // The view keeps the mapping and the file open until it is unmapped.
    CloseHandle(mapping);
    CloseHandle(handle);
    if (view == nullptr) {
        return std::unexpected(error);
    }
    return MappedFile(view, static_cast<std::size_t>(size.QuadPart));
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_view(std::exchange(other.m_view, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (m_view != nullptr) {
            UnmapViewOfFile(m_view);
        }
        m_view = std::exchange(other.m_view, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (m_view != nullptr) {
        UnmapViewOfFile(m_view);
    }
}

} // namespace launcher::platform
