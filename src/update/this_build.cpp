// Apart from bundle_type.cpp: only a program that asks for its own marker carries one (the
// packaging step's stamping tool does not), and the build's values come as definitions of this
// file alone.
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
