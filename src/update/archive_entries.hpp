// What the archive readers share: libarchive's reader, its error texts, and the walk over the
// entries with their names read.
#pragma once

#include "update/updater_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

struct archive;
struct archive_entry;

namespace launcher::update {

struct ArchiveReaderDeleter {
    void operator()(archive* reader) const;
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderDeleter>;

// An Archive error: `what`, then libarchive's reason where it gives one.
UpdaterError archiveError(const std::string& what, archive* a);

// The refusal of an entry whose name would put it outside the folder it is extracted to.
UpdaterError entryOutsideTheFolder(const std::string& name);

// Called with each entry and its name (UTF-8, as the archive writes it); a failure ends the walk.
using EntryVisit =
    std::function<std::expected<void, UpdaterError>(archive_entry* entry, const std::string& name)>;

// Reads the entries in order and hands each to `visit`, until the last one, a read error, a name that
// cannot be read, or a failed visit. Hold an ArchiveNameScope meanwhile.
std::expected<void, UpdaterError> visitEntries(archive* reader, const EntryVisit& visit);

// Called with each block of an entry's data and the block's offset in the entry; a failure ends the read.
using DataBlockTake = std::function<std::expected<void, UpdaterError>(const void* block, std::size_t size,
                                                                      std::int64_t offset)>;

// Reads the current entry's data and hands each block to `take`, until the entry's end, a read error,
// or a failed take.
std::expected<void, UpdaterError> readEntryData(archive* reader, const DataBlockTake& take);

} // namespace launcher::update
