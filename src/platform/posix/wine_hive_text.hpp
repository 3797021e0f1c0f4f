// The text forms inside Wine's registry files: escaped strings and value lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

struct HiveValue {
    std::u16string name; // empty: the key's default value, written "@"
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const HiveValue&) const = default;
};

// The data of a REG_SZ-style value holding `text`: its UTF-16LE units and one terminating NUL.
std::vector<std::uint8_t> hiveStringData(std::u16string_view text);

// Escapes UTF-16 text the way Wine writes it: `\\`, a backslash before each of `quoted`, C escapes
// and octal for control characters, and `\x` with the UTF-16 unit in hex for everything beyond
// ASCII (four digits when a hex digit follows, so that the reader stops in the right place).
std::string escapeHiveText(std::u16string_view text, std::string_view quoted);

// Reads escaped text starting at `text[pos]` up to the unescaped `endChar`, and moves `pos` past
// it. Nullopt when `endChar` never comes.
std::optional<std::u16string> unescapeHiveText(std::string_view text, std::size_t& pos, char endChar);

// One value as Wine writes it: `"name"=...` or `@=...`; long hex data continues on further
// lines, joined here by '\n'. No final newline.
std::string formatHiveValue(const HiveValue& value);

// The inverse of formatHiveValue, for the whole (possibly multi-line) text of one value.
std::optional<HiveValue> parseHiveValue(std::string_view text);

} // namespace launcher::platform
