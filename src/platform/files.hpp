// Files and folders: the folders the system assigns to the user, whether a folder may be written,
// files that hold the user's credentials, and a file's bytes through a mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace launcher::platform {

// The per-user folder of the application `identifier`: the local application-data folder on
// Windows, $XDG_DATA_HOME (else ~/.local/share) on Linux, joined with the identifier. Not created.
std::expected<std::filesystem::path, std::string> applicationDataFolder(std::string_view identifier);

// The per-user folder for what the application `identifier` keeps about its runs (its log): the
// same folder as applicationDataFolder on Windows, $XDG_STATE_HOME (else ~/.local/state) on Linux,
// joined with the identifier. Not created.
std::expected<std::filesystem::path, std::string> applicationStateFolder(std::string_view identifier);

// The user's temporary directory.
std::expected<std::filesystem::path, std::string> temporaryDirectory();

// Whether this process may create and replace files in `folder`. Linux: write and search permission
// for this process's effective user, on a file system mounted writable. Windows: always true (its
// installers ask for the rights they need).
bool folderWritable(const std::filesystem::path& folder);

// Creates `file` empty, readable and writable by its owner only, unless it exists; an existing
// file keeps its content and its access rights. Best effort: a failure shows later, when the file
// is read or written.
void createPrivateFile(const std::filesystem::path& file);

// A file's bytes through a read-only mapping: the system reads them in as they are used and may
// drop them again, so that a large file never becomes the program's own memory.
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
