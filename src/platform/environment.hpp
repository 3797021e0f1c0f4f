// The process environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher::platform {

// The variable's value as UTF-8; nullopt when it is not set or is not valid Unicode.
std::optional<std::string> environmentVariable(std::string_view name);

} // namespace launcher::platform
