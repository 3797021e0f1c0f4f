// The bundle-type marker itself. `volatile` keeps the compiler from folding the reads, since the
// packaging step changes these bytes in the built file; `used` keeps the linker from dropping it.
#include "update/packaging_kind.hpp"

namespace launcher::update {

namespace {

[[gnu::used]] volatile const char bundleMarker[bundleMarkerSize] = "TARVEL_BUNDLE_TYPE=unknown";

} // namespace

PackagingKind bundleType() {
    char copy[bundleMarkerSize];
    for (std::size_t i = 0; i < bundleMarkerSize; ++i) {
        copy[i] = bundleMarker[i];
    }
    return packagingKindFromMarker(copy);
}

} // namespace launcher::update
