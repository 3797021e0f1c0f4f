// A new version of a file, written beside it and put in its place in one step. The temporary file
// (".NAME.XXXXXX") is locked by its writer until it is renamed or removed, so that one a writer
// that died left behind can be told from one being written.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace launcher::platform {

class FileReplacement {
public:
    // Creates the temporary file beside `file`, which must exist: its mode and owner go to the new one.
    static std::expected<FileReplacement, std::string> begin(const std::filesystem::path& file);

    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Removes the temporary file unless it was committed: the old file stays as it was.
    ~FileReplacement();

    // Writes `bytes` at `offset`; what is never written reads as zeros.
    std::expected<void, std::string> writeAt(std::span<const std::uint8_t> bytes, std::uint64_t offset);

    // Gives the new file the old one's owner and mode, syncs it and renames it over the old one,
    // then syncs the folder. `reached` is told of each step done ("temp-synced", "renamed",
    // "folder-synced"). On failure the old file is untouched.
    std::expected<void, std::string> commit(const std::function<void(std::string_view step)>& reached = {});

    const std::string& temporaryPath() const { return m_temporary; }

    // Whether `name` is one a temporary file beside `file` is given.
    static bool isTemporaryName(const std::filesystem::path& file, const std::string& name);

    // Removes the temporary files beside `file` that writers which died left: this user's regular
    // files of that name that no live writer holds.
    static void removeAbandoned(const std::filesystem::path& file);

private:
    FileReplacement(std::filesystem::path file, std::string temporary, int fd, unsigned owner, unsigned group,
                    unsigned mode);

    std::expected<void, std::string> failed(std::string_view what);

    std::filesystem::path m_file;
    std::string m_temporary;
    int m_fd = -1;
    unsigned m_owner = 0;
    unsigned m_group = 0;
    unsigned m_mode = 0;
    std::uint64_t m_size = 0; // the end of the furthest write
};

} // namespace launcher::platform
