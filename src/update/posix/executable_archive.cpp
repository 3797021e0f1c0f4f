/*
 * Streams one named executable out of a gzip-compressed tar file and judges whether a program
 * header fits this machine. Extraction checks the gzip magic, opens the file through libarchive
 * and walks the entries, testing name and type before the wanted one is passed block by block to
 * the sink. Nothing is buffered as a whole, so an error can follow content already delivered, and
 * the caller must treat that content as provisional until success is returned.
 */
#include "update/posix/executable_archive.hpp"

#include "update/archive_entries.hpp"
#include "update/archive_names.hpp"
#include "update/package_format.hpp"
#include "update/zip_extractor.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <string>

namespace launcher::update {

namespace {

UpdaterError refused(std::string message) {
    return {UpdaterErrorKind::Archive, std::move(message)};
}

UpdaterError readError(archive* reader) {
    return archiveError("failed to read the archive", reader);
}

// The name without its leading "./" components; empty for the archive's root itself.
std::string_view withoutLeadingDots(std::string_view name) {
    // ".//./app" loses "./", then the extra slash, then "./" again, leaving "app"; "." becomes
    // empty. A name that starts with "/" or "../" is left as it is, so the later name check still
    // sees it.
    while (name.starts_with("./") || name == ".") {
        name.remove_prefix(std::min<std::size_t>(2, name.size()));
        while (name.starts_with('/')) {
            name.remove_prefix(1);
        }
    }
    return name;
}

std::string_view typeName(mode_t type) {
    switch (type) {
    case AE_IFLNK:
        return "a symbolic link";
    case AE_IFCHR:
    case AE_IFBLK:
        return "a device";
    case AE_IFIFO:
        return "a pipe";
    case AE_IFSOCK:
        return "a socket";
    default:
        return "a special file";
    }
}

std::expected<void, UpdaterError> readContent(archive* reader, std::uint64_t maxSize,
                                              const ContentSink& sink) {
    return readEntryData(
        reader,
        [&](const void* block, std::size_t size, std::int64_t offset) -> std::expected<void, UpdaterError> {
            // Tested before the cast, which would turn a negative offset into a huge unsigned one.
            if (offset < 0) {
                return std::unexpected(readError(reader));
            }
            // The limit applies to where the block ends, not to the bytes delivered, so holes
            // count too. With a limit of 100, a block of 20 bytes at offset 90 ends at 110 and is
            // refused before the sink sees it.
            const auto end = static_cast<std::uint64_t>(offset) + size;
            if (end > maxSize) {
                return std::unexpected(refused("the executable in the archive is larger than the limit of " +
                                               std::to_string(maxSize) + " bytes"));
            }
            return sink(std::span(static_cast<const std::uint8_t*>(block), size),
                        static_cast<std::uint64_t>(offset));
        });
}

} // namespace

bool isGzip(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

std::expected<void, UpdaterError> extractExecutable(const std::filesystem::path& archiveFile,
                                                    std::string_view executableName, std::uint64_t maxSize,
                                                    const ContentSink& sink) {
    const std::string name(executableName);
    // Two bytes are enough for the gzip magic, so another kind of package gets a clear message
    // before libarchive is involved.
    const auto start = fileStart(archiveFile, 2);
    if (!start) {
        return std::unexpected(start.error());
    }
    if (!isGzip(*start)) {
        return std::unexpected(refused("the package is not a gzip-compressed archive"));
    }
    // Must live as long as entry names are being read; declared before the reader, it is also
    // destroyed after it.
    const ArchiveNameScope names;
    const ArchiveReader reader(archive_read_new());
    if (!reader) {
        return std::unexpected(refused("failed to set up the archive reader"));
    }
    // Only gzip and tar are enabled, so libarchive does not try its other compressions and formats
    // on the file.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (openArchiveFile(reader.get(), archiveFile) != ARCHIVE_OK) {
        return std::unexpected(readError(reader.get()));
    }
    bool found = false;
    using Visited = std::expected<void, UpdaterError>;
    auto read =
        visitEntries(reader.get(), [&](archive_entry* entry, const std::string& entryText) -> Visited {
            const std::string_view path = withoutLeadingDots(entryText);
            const auto type = archive_entry_filetype(entry);
            // The root has an empty path once its dots are gone, so it is passed over before the
            // name check.
            if (type == AE_IFDIR && path.empty()) {
                return {}; // "./", the archive's own root
            }
            // Applies to each visited entry, even one that would be skipped: a single bad name
            // refuses the archive.
            if (!isContainedEntryName(path)) {
                return std::unexpected(entryOutsideTheFolder(entryText));
            }
            // Asked before the type, because a tar hard link can be reported with the type of a
            // regular file.
            if (archive_entry_hardlink(entry) != nullptr) {
                return std::unexpected(refused("the archive entry \"" + entryText + "\" is a hard link"));
            }
            if (type == AE_IFDIR) {
                return {};
            }
            if (type != AE_IFREG) {
                return std::unexpected(
                    refused("the archive entry \"" + entryText + "\" is " + std::string(typeName(type))));
            }
            // The whole path is compared, so "bin/app" does not match "app"; only a top-level file
            // does.
            if (path != name) {
                return {}; // another file: not read, never written
            }
            // The first file's content has already gone to the sink by now; the error tells the
            // caller not to use it.
            if (found) {
                return std::unexpected(refused("the archive holds more than one " + name));
            }
            found = true;
            return readContent(reader.get(), maxSize, sink);
        });
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    if (!found) {
        return std::unexpected(refused("the archive holds no " + name + " at its top level"));
    }
    return {};
}

bool isProgramLike(std::span<const std::uint8_t> candidate, std::span<const std::uint8_t> running) {
    // e_ident: magic (0-3), class (4), byte order (5), version (6); e_type (16-17); e_machine (18-19).
    constexpr std::size_t headerStart = 20;
    // The checks below read up to index 19 of both spans.
    if (candidate.size() < headerStart || running.size() < headerStart) {
        return false;
    }
    constexpr std::uint8_t magic[] = {0x7F, 'E', 'L', 'F'};
    // The first seven bytes must equal those of the running program, and so must the two machine
    // bytes. These are compared raw, which is sound because the byte order has been found equal
    // first.
    if (!std::equal(std::begin(magic), std::end(magic), candidate.begin()) ||
        !std::equal(candidate.begin(), candidate.begin() + 7, running.begin()) ||
        !std::equal(candidate.begin() + 18, candidate.begin() + 20, running.begin() + 18)) {
        return false;
    }
    // The two type bytes depend on the byte order: 03 00 in a little-endian file and 00 03 in a
    // big-endian one both give 3.
    const bool littleEndian = candidate[5] == 1;
    const unsigned type =
        littleEndian ? candidate[16] | (candidate[17] << 8) : (candidate[16] << 8) | candidate[17];
    constexpr unsigned executableType = 2; // ET_EXEC
    constexpr unsigned sharedType = 3;     // ET_DYN: a position-independent program
    return type == executableType || type == sharedType;
}

} // namespace launcher::update
