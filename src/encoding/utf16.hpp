// Conversions between UTF-8 and UTF-16, the two encodings the platform layer speaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher::encoding {

// Appends the UTF-16 form of a Unicode scalar value: one unit, or a surrogate pair past U+FFFF.
void appendUtf16(std::u16string& out, char32_t codePoint);

// Nullopt when the text is not well-formed UTF-8 (overlong forms and encoded surrogates included).
std::optional<std::u16string> utf8ToUtf16(std::string_view text);

// Nullopt when the text holds an unpaired surrogate.
std::optional<std::string> utf16ToUtf8(std::u16string_view text);

// Each unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8Lossy(std::u16string_view text);

bool isValidUtf16(std::u16string_view text);

} // namespace launcher::encoding
