// The bundle-type marker itself. `volatile` keeps the compiler from folding the reads, since the
// packaging step changes these bytes in the built file; `used` keeps the linker from dropping it.
#include "update/bundle_type.hpp"

namespace launcher::update {

namespace {

[[gnu::used]] volatile const char bundleMarker[bundleMarkerSize] = "TARVEL_BUNDLE_TYPE=unknown";

} // namespace

BundleType bundleType() {
    char copy[bundleMarkerSize];
    for (std::size_t i = 0; i < bundleMarkerSize; ++i) {
        copy[i] = bundleMarker[i];
    }
    return bundleTypeFromMarker(copy);
}

} // namespace launcher::update
