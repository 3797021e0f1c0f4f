// Registry values as the Wine hive holds them, for what the connect tests expect to find.
#pragma once

#include "platform/posix/wine_hive.hpp"
#include "platform/posix/wine_hive_text.hpp"
#include "platform/registry.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace launcher::commands {

// A REG_SZ value.
inline platform::HiveValue text(std::u16string name, std::u16string_view value) {
    return {std::move(name), platform::registry_type::string, platform::hiveStringData(value)};
}

} // namespace launcher::commands
