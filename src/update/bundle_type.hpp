// How this build was packaged. The packaging step writes the kind into a 27-byte marker compiled
// into the executable; the running program reads it back from there.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace launcher::update {

enum class BundleType { Deb, Rpm, AppImage, Msi, Nsis, App, Unknown };

inline constexpr std::size_t bundleMarkerSize = 27;

std::string_view bundleTypeName(BundleType kind);

// The installer name used in platform keys; none for an unknown packaging.
std::optional<std::string_view> installerName(BundleType kind);

// "deb", "rpm", "appimage", "msi", "nsis", "app"; anything else is unknown.
BundleType bundleTypeFromName(std::string_view name);

// Reads marker bytes: the marker prefix, then the kind's name padded with NULs. A marker naming
// none of the six kinds is unknown.
BundleType bundleTypeFromMarker(std::span<const char, bundleMarkerSize> marker);

// The packaging step: rewrites the one marker found in `binary` to name `kind`. Fails when the
// binary holds no marker or more than one.
std::expected<void, std::string> stampBundleType(std::span<char> binary, BundleType kind);
std::expected<void, std::string> stampBundleTypeFile(const std::filesystem::path& file, BundleType kind);

} // namespace launcher::update
