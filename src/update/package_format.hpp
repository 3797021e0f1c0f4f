// The file format of a downloaded package, recognised by its first bytes. Not to be confused with
// InstallerKind, the installer program that a package is or that a ZIP holds.
#pragma once

#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace launcher::update {

enum class PackageFormat { Zip, Nsis, Msi };

// ZIP (local header, empty archive, spanned marker, or the "PK00" prefix of a spanned archive),
// then an "MZ" executable (an NSIS installer), then an OLE compound file (an MSI package).
std::expected<PackageFormat, UpdaterError> recognisePackage(std::span<const std::uint8_t> bytes);

// The format as the reports name it: "an NSIS installer".
std::string_view windowsPackageName(PackageFormat format);

// The first `count` bytes of a file (fewer when it is shorter); recognisePackage looks at 8. A file
// that cannot be read is an I/O error.
std::expected<std::vector<std::uint8_t>, UpdaterError> fileStart(const std::filesystem::path& file,
                                                                 std::size_t count = 8);

} // namespace launcher::update
