// Reading a registry value as text.
#pragma once

#include "platform/registry.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace launcher::commands {

// The value as text: its type must be REG_SZ or REG_EXPAND_SZ (taken as stored, not expanded),
// its NULs at the end are dropped, and what is left must be valid UTF-16. The value is read in two
// steps, type and size first, then the data. Nullopt for a missing value, another type, an odd
// size or invalid text.
std::optional<std::u16string> readRegistryText(platform::Registry& registry, platform::RegistryKey key,
                                               std::u16string_view name);

} // namespace launcher::commands
