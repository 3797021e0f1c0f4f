/*
 * Reads a registry string as UTF-16 in two steps, size first and then data, and gives nothing for
 * a value that is missing, of another type or malformed.
 */
#include "commands/registry_text.hpp"

#include "encoding/utf16.hpp"

#include <vector>

namespace launcher::commands {

namespace type = platform::registry_type;

std::optional<std::u16string> readRegistryText(platform::Registry& registry, platform::RegistryKey key,
                                               std::u16string_view name) {
    const auto info = registry.queryValueInfo(key, name);
    if (!info || (info->type != type::string && info->type != type::expandString)) {
        return std::nullopt;
    }
    std::vector<std::byte> buffer(info->size);
    const auto read = registry.queryValue(key, name, buffer);
    // The value may change between the two calls, so the type is tested again. An odd size cannot
    // be UTF-16.
    if (!read || (read->type != type::string && read->type != type::expandString) || read->size % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text;
    for (std::size_t i = 0; i + 1 < read->size; i += 2) {
        // The low byte comes first: 0x41 0x04 gives 0x0441.
        text.push_back(static_cast<char16_t>(std::to_integer<unsigned>(buffer[i]) |
                                             (std::to_integer<unsigned>(buffer[i + 1]) << 8)));
    }
    // Stored strings may end with no, one or several terminators. Nulls inside the text stay, and
    // an empty value gives empty text, not a failure.
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    if (!encoding::isValidUtf16(text)) {
        return std::nullopt;
    }
    return text;
}

} // namespace launcher::commands
