/*
 * Reads and rewrites the marker in a binary that tells how it was packaged. A marker is the
 * prefix, a kind's name and NUL padding up to bundleMarkerSize; markerImage() builds it and
 * packagingKindFromMarker() takes it apart, both relying on the names in bundleTypeName().
 * Stamping finds the marker in memory and overwrites it with one of equal length;
 * stampBundleTypeFile() adds reading and writing the file.
 */
#include "update/packaging_kind.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace launcher::update {

namespace {

constexpr std::string_view markerPrefix = "TARVEL_BUNDLE_TYPE=";

// Unknown is listed so that stampBundleType() also finds a marker naming "unknown";
// packagingKindFromName() skips it.
constexpr std::array<PackagingKind, 7> allKinds = {
    PackagingKind::Deb,  PackagingKind::Rpm, PackagingKind::AppImage, PackagingKind::Msi,
    PackagingKind::Nsis, PackagingKind::App, PackagingKind::Unknown};

// The 27 bytes a marker naming `kind` holds. Built at run time so that this code carries no
// second copy of a whole marker for the stamping search to trip over.
std::string markerImage(PackagingKind kind) {
    std::string image(markerPrefix);
    image += bundleTypeName(kind);
    // The 19-byte prefix leaves 8 bytes: "deb" is followed by five NULs, "appimage" by none. A
    // longer name would be cut off here.
    image.resize(bundleMarkerSize, '\0');
    return image;
}

} // namespace

std::string_view bundleTypeName(PackagingKind kind) {
    switch (kind) {
    case PackagingKind::Deb:
        return "deb";
    case PackagingKind::Rpm:
        return "rpm";
    case PackagingKind::AppImage:
        return "appimage";
    case PackagingKind::Msi:
        return "msi";
    case PackagingKind::Nsis:
        return "nsis";
    case PackagingKind::App:
        return "app";
    case PackagingKind::Unknown:
        break;
    }
    return "unknown";
}

std::optional<std::string_view> installerName(PackagingKind kind) {
    if (kind == PackagingKind::Unknown) {
        return std::nullopt;
    }
    return bundleTypeName(kind);
}

PackagingKind packagingKindFromName(std::string_view name) {
    for (const PackagingKind kind : allKinds) {
        if (kind != PackagingKind::Unknown && bundleTypeName(kind) == name) {
            return kind;
        }
    }
    return PackagingKind::Unknown;
}

PackagingKind packagingKindFromMarker(std::span<const char, bundleMarkerSize> marker) {
    const std::string_view text(marker.data(), marker.size());
    if (!text.starts_with(markerPrefix)) {
        return PackagingKind::Unknown;
    }
    std::string_view name = text.substr(markerPrefix.size());
    // For "appimage" there is no NUL, so find() gives npos and substr() keeps all 8 characters.
    name = name.substr(0, name.find('\0'));
    return packagingKindFromName(name);
}

std::expected<void, std::string> stampBundleType(std::span<char> binary, PackagingKind kind) {
    const std::string_view haystack(binary.data(), binary.size());
    std::vector<std::size_t> found;
    // Searching for whole images passes over a bare prefix, such as the one this code holds, and
    // finds a binary already stamped with another kind. The images differ at equal length, so one
    // position cannot match twice.
    for (const PackagingKind current : allKinds) {
        const std::string image = markerImage(current);
        for (std::size_t pos = haystack.find(image); pos != std::string_view::npos;
             pos = haystack.find(image, pos + 1)) {
            found.push_back(pos);
        }
    }
    if (found.empty()) {
        return std::unexpected("no bundle-type marker found in the binary");
    }
    if (found.size() > 1) {
        return std::unexpected("the binary holds " + std::to_string(found.size()) +
                               " bundle-type markers; expected exactly one");
    }
    const std::string image = markerImage(kind);
    std::copy(image.begin(), image.end(), binary.begin() + static_cast<std::ptrdiff_t>(found.front()));
    return {};
}

std::expected<void, std::string> stampBundleTypeFile(const std::filesystem::path& file, PackagingKind kind) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::unexpected("cannot open " + file.string());
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // A failure returns before the file is opened for writing, so its contents stay as they were.
    if (auto stamped = stampBundleType(bytes, kind); !stamped) {
        return std::unexpected(stamped.error() + " (" + file.string() + ")");
    }
    // Written in place so that the file keeps its permissions.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    // Opening with in and out does not truncate, and stamping keeps the size, so the write covers
    // the old contents exactly. flush() brings out a late write error, which the destructor would
    // not report.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        return std::unexpected("cannot write " + file.string());
    }
    return {};
}

} // namespace launcher::update
