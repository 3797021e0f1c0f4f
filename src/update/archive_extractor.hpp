// Unpacks a ZIP package into a folder. The libarchive implementation lives in its own library so
// that builds without libarchive can still prepare installers from other package kinds.
#pragma once

#include "update/updater_error.hpp"

#include <expected>
#include <filesystem>

namespace launcher::update {

class ArchiveExtractor {
public:
    virtual ~ArchiveExtractor() = default;

    // Writes the entries of the archive file below `folder` and nowhere else. A damaged archive is
    // an archive error.
    virtual std::expected<void, UpdaterError> extractAll(const std::filesystem::path& archive,
                                                         const std::filesystem::path& folder) = 0;
};

} // namespace launcher::update
