// The operating system and processor this build runs on, as platform keys name them. Each build
// compiles the one source file for its platform.
#pragma once

#include <string_view>

namespace launcher::update {

std::string_view targetOsName();
std::string_view targetArchName();

} // namespace launcher::update
