// The process environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher::platform {

// The variable's value as UTF-8; nullopt when it is not set or is not valid Unicode.
std::optional<std::string> environmentVariable(std::string_view name);

// Whether the variable is set at all, whatever its value.
bool environmentVariableIsSet(std::string_view name);

// Sets the variable in this process's environment (UTF-8); nullopt removes it.
void setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value);

} // namespace launcher::platform
