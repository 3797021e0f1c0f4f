#include "update/bundle_type.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace launcher::update {

namespace {

// These 19 characters leave 8 for the name, which "appimage" fills exactly; a longer name would be
// cut off by the resize in markerImage.
constexpr std::string_view markerPrefix = "TARVEL_BUNDLE_TYPE=";

constexpr std::array<BundleType, 7> allKinds = {BundleType::Deb,    BundleType::Rpm,  BundleType::AppImage,
                                                BundleType::Msi,    BundleType::Nsis, BundleType::App,
                                                BundleType::Unknown};

// The 27 bytes a marker naming `kind` holds. Built at run time so that this code carries no
// second copy of a whole marker for the stamping search to trip over.
std::string markerImage(BundleType kind) {
    std::string image(markerPrefix);
    image += bundleTypeName(kind);
    image.resize(bundleMarkerSize, '\0');
    return image;
}

} // namespace

std::string_view bundleTypeName(BundleType kind) {
    switch (kind) {
    case BundleType::Deb:
        return "deb";
    case BundleType::Rpm:
        return "rpm";
    case BundleType::AppImage:
        return "appimage";
    case BundleType::Msi:
        return "msi";
    case BundleType::Nsis:
        return "nsis";
    case BundleType::App:
        return "app";
    case BundleType::Unknown:
        break;
    }
    return "unknown";
}

std::optional<std::string_view> installerName(BundleType kind) {
    if (kind == BundleType::Unknown) {
        return std::nullopt;
    }
    return bundleTypeName(kind);
}

BundleType bundleTypeFromName(std::string_view name) {
    for (const BundleType kind : allKinds) {
        if (kind != BundleType::Unknown && bundleTypeName(kind) == name) {
            return kind;
        }
    }
    return BundleType::Unknown;
}

BundleType bundleTypeFromMarker(std::span<const char, bundleMarkerSize> marker) {
    const std::string_view text(marker.data(), marker.size());
    if (!text.starts_with(markerPrefix)) {
        return BundleType::Unknown;
    }
    std::string_view name = text.substr(markerPrefix.size());
    // Cuts the padding: "deb" is followed by five NULs. "appimage" has none, so find gives npos
    // and substr keeps all 8 characters.
    name = name.substr(0, name.find('\0'));
    return bundleTypeFromName(name);
}

std::expected<void, std::string> stampBundleType(std::span<char> binary, BundleType kind) {
    const std::string_view haystack(binary.data(), binary.size());
    std::vector<std::size_t> found;
    for (const BundleType current : allKinds) {
        const std::string image = markerImage(current);
        // The padding keeps the images distinct, "app" with its NULs from "appimage" for one, so
        // no position is counted twice.
        for (std::size_t pos = haystack.find(image); pos != std::string_view::npos;
             pos = haystack.find(image, pos + 1)) {
            found.push_back(pos);
        }
    }
    if (found.empty()) {
        return std::unexpected("no bundle-type marker found in the binary");
    }
    // With several matches there is no telling which one the program reads, so nothing is changed.
    if (found.size() > 1) {
        return std::unexpected("the binary holds " + std::to_string(found.size()) +
                               " bundle-type markers; expected exactly one");
    }
    const std::string image = markerImage(kind);
    // The new image has the same 27 bytes as the old one, so nothing else in the binary moves.
    std::copy(image.begin(), image.end(), binary.begin() + static_cast<std::ptrdiff_t>(found.front()));
    return {};
}

std::expected<void, std::string> stampBundleTypeFile(const std::filesystem::path& file, BundleType kind) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::unexpected("cannot open " + file.string());
    }
    // The whole file is held in memory and stamped there, so a missing or repeated marker leaves
    // the file on disk untouched.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (auto stamped = stampBundleType(bytes, kind); !stamped) {
        return std::unexpected(stamped.error() + " (" + file.string() + ")");
    }
    // Written in place so that the file keeps its permissions.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        return std::unexpected("cannot write " + file.string());
    }
    return {};
}

} // namespace launcher::update
