#include "platform/mapped_file.hpp"

#include <utility>
#include <windows.h>

namespace launcher::platform {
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
