// Descriptions of unexpected JSON values in the style of a typed JSON reader:
// "invalid type: integer `5`, expected a string", "invalid value: integer `70000`, expected u16".
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace launcher::bridge {

// "integer `5`", "floating point `22005.5`", "string \"x\"", "boolean `true`", "null",
// "sequence", "map".
std::string describeJsonValue(const nlohmann::json& value);

std::string invalidTypeReason(const nlohmann::json& value, std::string_view expected);
std::string invalidValueReason(const nlohmann::json& value, std::string_view expected);

} // namespace launcher::bridge
