// The marker lives apart from bundle_type.cpp, so that programs which only read or stamp markers
// (the packaging step's tool) carry none of their own.
#include "update/this_build.hpp"

namespace launcher::update {

namespace {

// `volatile` keeps the compiler from folding the reads, since the packaging step changes these
// bytes in the built file; `used` keeps the linker from dropping it.
[[gnu::used]] volatile const char bundleMarker[bundleMarkerSize] = "TARVEL_BUNDLE_TYPE=unknown";

} // namespace

// Both set by CMake from the system and processor the build is for.
std::string_view targetOsName() {
    return LAUNCHER_UPDATE_OS;
}

std::string_view targetArchName() {
    return LAUNCHER_UPDATE_ARCH;
}

BundleType bundleType() {
    char copy[bundleMarkerSize];
    for (std::size_t i = 0; i < bundleMarkerSize; ++i) {
        copy[i] = bundleMarker[i];
    }
    return bundleTypeFromMarker(copy);
}

} // namespace launcher::update
