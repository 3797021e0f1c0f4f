// A file's bytes through a read-only mapping: the system reads them in as they are used and may
// drop them again, so that a large file never becomes the program's own memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace launcher::platform {

class MappedFile {
public:
    // The file as it is now; an error says why it could not be mapped.
    static std::expected<MappedFile, std::string> open(const std::filesystem::path& file);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(m_view), m_size}; }

private:
    MappedFile(void* view, std::size_t size) : m_view(view), m_size(size) {}

    void* m_view = nullptr; // null for an empty file
    std::size_t m_size = 0;
};

} // namespace launcher::platform
