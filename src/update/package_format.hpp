// The file format of a downloaded package, recognised by its first bytes. Not to be confused with
// InstallerKind, the installer program that a package is or that a ZIP holds.
#pragma once

#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <span>

namespace launcher::update {

enum class PackageFormat { Zip, Nsis, Msi };

// ZIP (local header, empty archive, spanned marker, or the "PK00" prefix of a spanned archive),
// then an "MZ" executable (an NSIS installer), then an OLE compound file (an MSI package).
std::expected<PackageFormat, UpdaterError> recognisePackage(std::span<const std::uint8_t> bytes);

} // namespace launcher::update
