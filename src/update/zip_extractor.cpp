#include "update/zip_extractor.hpp"

#include "encoding/text.hpp"
#include "encoding/utf8.hpp"
#include "update/archive_entries.hpp"
#include "update/archive_names.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <string>

namespace launcher::update {

namespace {

// Frees the writer on every return path; archive_write_free also closes an archive that is still
// open, but its result is lost here.
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

std::expected<void, UpdaterError> copyData(archive* reader, archive* writer) {
    return readEntryData(reader,
                         [writer](const void* block, std::size_t size,
                                  std::int64_t offset) -> std::expected<void, UpdaterError> {
                             // libarchive's codes fall from ARCHIVE_OK through ARCHIVE_WARN to
                             // ARCHIVE_FAILED and ARCHIVE_FATAL, so this test lets a warning pass
                             // and stops on a real failure.
                             if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
                                 return std::unexpected(
                                     archiveError("failed to write an extracted file", writer));
                             }
                             return {};
                         });
}

} // namespace

bool isContainedEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') {
        return false;
    }
    // Refuses "C:\x" and also "C:x", which Windows resolves against that drive's current folder.
    if (name.size() >= 2 && encoding::isAsciiLetter(name[0]) && name[1] == ':') {
        return false;
    }
    // A name of only "." and empty components is the folder itself: a file under it would
    // replace the folder.
    bool namesSomething = false;
    // Whole components are compared: "a/../b" gives "a", then ".." and fails, while "a..b" is an
    // ordinary name. "./" gives only "." and ends with namesSomething false.
    while (!name.empty()) {
        const std::size_t separator = name.find_first_of("/\\");
        const std::string_view component = name.substr(0, separator);
        if (component == "..") {
            return false;
        }
        namesSomething = namesSomething || (!component.empty() && component != ".");
        // The last component needs its own case: npos + 1 wraps to 0, so substr would give the
        // same text again and the loop would not end.
        name = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
    }
    return namesSomething;
}

std::expected<void, UpdaterError> ZipExtractor::extractAll(const std::filesystem::path& archiveFile,
                                                           const std::filesystem::path& folder) {
    std::error_code error;
    // Resolved once, so that the symlink check below only ever concerns what the archive creates.
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) {
        return std::unexpected(UpdaterError{
            UpdaterErrorKind::Io, "failed to open " + encoding::pathToUtf8(folder) + ": " + error.message()});
    }
    // Declared before the reader and the writer, so it is destroyed after both.
    const ArchiveNameScope names;
    const ArchiveReader reader(archive_read_new());
    const std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Archive, "failed to set up the archive reader"});
    }
    archive_read_support_format_zip(reader.get());
    // Entry names are checked here against absolute paths; the target path handed to libarchive is
    // absolute by construction, so its NOABSOLUTEPATHS flag cannot be used.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    if (openArchiveFile(reader.get(), archiveFile) != ARCHIVE_OK) {
        return std::unexpected(archiveError("failed to open the archive", reader.get()));
    }
    using Visited = std::expected<void, UpdaterError>;
    auto extracted =
        visitEntries(reader.get(), [&](archive_entry* entry, const std::string& name) -> Visited {
            // Comes before the type check, so a link with an escaping name fails the archive
            // instead of being skipped.
            if (!isContainedEntryName(name)) {
                return std::unexpected(entryOutsideTheFolder(name));
            }
            const auto type = archive_entry_filetype(entry);
            // A hard link can carry the type of a regular file, so its link target is asked for
            // separately.
            if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr) {
                archive_read_data_skip(reader.get());
                return {};
            }
            setEntryTarget(entry, root / encoding::pathFromUtf8(name));
            if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
                return std::unexpected(archiveError("failed to extract \"" + name + "\"", writer.get()));
            }
            // A folder is complete with its header; only a regular file has data to copy.
            if (type == AE_IFREG) {
                if (auto copied = copyData(reader.get(), writer.get()); !copied) {
                    return copied;
                }
            }
            if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
                return std::unexpected(archiveError("failed to extract \"" + name + "\"", writer.get()));
            }
            return {};
        });
    if (!extracted) {
        return extracted;
    }
    // Closing does the work libarchive puts off to the end, such as folder times and permissions.
    // Left to the deleter, a failure of it would go unnoticed.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
        return std::unexpected(archiveError("failed to finish the extraction", writer.get()));
    }
    return {};
}

} // namespace launcher::update
