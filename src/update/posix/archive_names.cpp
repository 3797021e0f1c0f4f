/*
 * Carries names and paths between libarchive and the program as narrow strings. While an
 * ArchiveNameScope lives, the calling thread uses a UTF-8 character locale, because libarchive
 * converts entry names through the current locale.
 */
#include "update/archive_names.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

namespace launcher::update {

namespace {

// What libarchive reads from the file at a time.
constexpr std::size_t archiveReadBlock = std::size_t{256} * 1024;

} // namespace

ArchiveNameScope::ArchiveNameScope() {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Where the system has no such locale, the thread keeps the one it has.
    if (utf8 != static_cast<locale_t>(nullptr)) {
        m_locale = utf8;
        m_previous = uselocale(utf8);
    }
}

ArchiveNameScope::~ArchiveNameScope() {
    if (m_locale != nullptr) {
        // The previous locale must be in use again before this one is freed, since freeing a
        // locale still in use is undefined.
        uselocale(static_cast<locale_t>(m_previous));
        freelocale(static_cast<locale_t>(m_locale));
    }
}

std::optional<std::string> entryName(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) {
        return std::nullopt;
    }
    return std::string(name);
}

void setEntryTarget(archive_entry* entry, const std::filesystem::path& target) {
    archive_entry_copy_pathname(entry, target.c_str());
}

int openArchiveFile(archive* reader, const std::filesystem::path& file) {
    return archive_read_open_filename(reader, file.c_str(), archiveReadBlock);
}

} // namespace launcher::update
