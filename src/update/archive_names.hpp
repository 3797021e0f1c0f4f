// Entry names between libarchive and this program: UTF-8 text here, the system's own form in the
// file system. libarchive reads a name in the form the system's file names take.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct archive;
struct archive_entry;

namespace launcher::update {

// Held while a thread reads entry names: on Linux it puts the thread in a UTF-8 locale (libarchive
// converts names to the thread's locale, and the launcher runs in "C", where every non-ASCII name
// fails); on Windows names are read as UTF-16 and nothing needs changing.
class ArchiveNameScope {
public:
    ArchiveNameScope();
    ~ArchiveNameScope();
    ArchiveNameScope(const ArchiveNameScope&) = delete;
    ArchiveNameScope& operator=(const ArchiveNameScope&) = delete;

private:
    void* m_previous = nullptr;
    void* m_locale = nullptr;
};

// The entry's name as UTF-8; none when it cannot be read.
std::optional<std::string> entryName(archive_entry* entry);

// Opens the archive file for reading, the path in the system's own form; ARCHIVE_OK on success.
int openArchiveFile(archive* reader, const std::filesystem::path& file);

// Makes `target` the path the entry is written to.
void setEntryTarget(archive_entry* entry, const std::filesystem::path& target);

} // namespace launcher::update
