// Packaging step: records in a built launcher executable how it was packaged.
//   launcher-stamp-bundle <executable> <deb|rpm|appimage|msi|nsis|app>
#include "update/bundle_type.hpp"

#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    using namespace launcher::update;
    if (argc != 3) {
        std::cerr << "usage: launcher-stamp-bundle <executable> <deb|rpm|appimage|msi|nsis|app>\n";
        return 2;
    }
    const BundleType kind = bundleTypeFromName(argv[2]);
    if (kind == BundleType::Unknown) {
        std::cerr << "launcher-stamp-bundle: unknown bundle type \"" << argv[2] << "\"\n";
        return 2;
    }
    if (auto stamped = stampBundleTypeFile(argv[1], kind); !stamped) {
        std::cerr << "launcher-stamp-bundle: " << stamped.error() << "\n";
        return 1;
    }
    return 0;
}
