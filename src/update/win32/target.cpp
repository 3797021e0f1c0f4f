#include "update/target.hpp"

namespace launcher::update {

std::string_view targetOsName() {
    return "windows";
}

// Set by CMake from the processor the build is for.
std::string_view targetArchName() {
    return LAUNCHER_UPDATE_ARCH;
}

} // namespace launcher::update
