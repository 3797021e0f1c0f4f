// Recognising a downloaded package by its first bytes.
#pragma once

#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <span>

namespace launcher::update {

enum class PackageKind { Zip, Nsis, Msi };

// ZIP (local header, empty archive, spanned marker, or the "PK00" prefix of a spanned archive),
// then an "MZ" executable (an NSIS installer), then an OLE compound file (an MSI package).
std::expected<PackageKind, UpdaterError> recognisePackage(std::span<const std::uint8_t> bytes);

} // namespace launcher::update
