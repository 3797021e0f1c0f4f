// ZIP extraction on libarchive that writes nothing outside the target folder.
#pragma once

#include "update/archive_extractor.hpp"

namespace launcher::update {

// Regular files and folders are extracted. Links, devices and other special entries are skipped
// (an installer needs none). An entry whose name is absolute, names a drive, has a ".." component
// or names the folder itself (".") makes the whole archive fail: a package carrying one is not
// trusted further.
class ZipExtractor final : public ArchiveExtractor {
public:
    std::expected<void, UpdaterError> extractAll(const std::filesystem::path& archive,
                                                 const std::filesystem::path& folder) override;
};

// Whether an entry name stays inside the folder it is extracted to ("." is the folder itself).
bool isContainedEntryName(std::string_view name);

} // namespace launcher::update
