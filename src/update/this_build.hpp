// This executable as the updater sees it: the operating system and processor it was built for, as
// platform keys name them, and how it was packaged.
#pragma once

#include "update/bundle_type.hpp"

#include <string_view>

namespace launcher::update {

std::string_view targetOsName();
std::string_view targetArchName();

// The bundle-type marker of this executable, as the packaging step left it.
BundleType bundleType();

} // namespace launcher::update
