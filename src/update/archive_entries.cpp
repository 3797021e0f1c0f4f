/*
 * Walks a libarchive reader entry by entry and block by block, hands each piece to a callback and
 * turns libarchive's failures into Archive errors. readEntryData works on the entry whose header
 * was read last, so a visit can call it before visitEntries moves on.
 */
#include "update/archive_entries.hpp"

#include "update/archive_names.hpp"

#include <archive.h>
#include <archive_entry.h>

namespace launcher::update {

void ArchiveReaderDeleter::operator()(archive* reader) const {
    archive_read_free(reader);
}

UpdaterError archiveError(const std::string& what, archive* a) {
    // The text belongs to the reader, which must still be alive here; it is null when libarchive
    // recorded no error.
    const char* reason = a == nullptr ? nullptr : archive_error_string(a);
    return {UpdaterErrorKind::Archive,
            what + (reason != nullptr ? ": " + std::string(reason) : std::string())};
}

UpdaterError entryOutsideTheFolder(const std::string& name) {
    return {UpdaterErrorKind::Archive,
            "the archive entry \"" + name + "\" would be written outside the folder"};
}

std::expected<void, UpdaterError> visitEntries(archive* reader, const EntryVisit& visit) {
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) {
            return {};
        }
        // After ARCHIVE_WARN the entry is still usable, so only the lower codes, ARCHIVE_FAILED
        // and ARCHIVE_FATAL, end the walk.
        if (status < ARCHIVE_WARN) {
            return std::unexpected(archiveError("failed to read the archive", reader));
        }
        const std::optional<std::string> name = entryName(entry);
        if (!name) {
            return std::unexpected(
                UpdaterError{UpdaterErrorKind::Archive, "an archive entry has an unreadable name"});
        }
        if (auto visited = visit(entry, *name); !visited) {
            return visited;
        }
    }
}

std::expected<void, UpdaterError> readEntryData(archive* reader, const DataBlockTake& take) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            return {};
        }
        if (status < ARCHIVE_WARN) {
            return std::unexpected(archiveError("failed to read the archive", reader));
        }
        // The block is libarchive's own buffer, good only until the next read. In a sparse entry
        // the offset can jump past the previous block's end.
        if (auto taken = take(block, size, offset); !taken) {
            return taken;
        }
    }
}

} // namespace launcher::update
