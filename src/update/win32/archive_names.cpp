/*
 * Exchanges names and paths with libarchive through its wide-character functions: an entry's name
 * comes out as UTF-8 for the checks and messages of the extraction, while target and archive paths
 * go in as the wide text a Windows path already holds.
 */
#include "update/archive_names.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"

#include <archive.h>
#include <archive_entry.h>

namespace launcher::update {

namespace {

// What libarchive reads from the file at a time.
constexpr std::size_t archiveReadBlock = std::size_t{256} * 1024;

} // namespace

ArchiveNameScope::ArchiveNameScope() = default;
ArchiveNameScope::~ArchiveNameScope() = default;

std::optional<std::string> entryName(archive_entry* entry) {
    const wchar_t* name = archive_entry_pathname_w(entry);
    // A null name is passed on as nullopt, so callers can tell it from an empty one.
    if (name == nullptr) {
        return std::nullopt;
    }
    return encoding::utf16ToUtf8(platform::fromWide(name));
}

void setEntryTarget(archive_entry* entry, const std::filesystem::path& target) {
    archive_entry_copy_pathname_w(entry, target.c_str());
}

int openArchiveFile(archive* reader, const std::filesystem::path& file) {
    return archive_read_open_filename_w(reader, file.c_str(), archiveReadBlock);
}

} // namespace launcher::update
