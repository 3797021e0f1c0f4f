// UTF-8 (RFC 3629): one reader of sequences, the checks, repairs and writing built on it, and
// file-system paths as UTF-8 text.
// Well-formed means what the Unicode standard means: no overlong forms, no encoded surrogates and
// nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace launcher::encoding {

struct Utf8Sequence {
    char32_t codePoint = 0; // 0 when the sequence is ill-formed
    // Well-formed: the bytes of the sequence. Ill-formed: the bytes of its maximal ill-formed
    // subpart (Unicode 3.9, "U+FFFD Substitution of Maximal Subparts"): the lead byte and the
    // continuation bytes that could still have begun a well-formed sequence; never 0.
    std::size_t length = 0;
    bool wellFormed = false;
};

// Reads the sequence that starts at `text[pos]`; `pos` must lie inside the text.
Utf8Sequence readUtf8(std::string_view text, std::size_t pos);

bool isValidUtf8(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate, not past U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

// What becomes of the bytes that do not belong to a well-formed sequence.
enum class InvalidUtf8 : std::uint8_t {
    // Every such byte becomes U+FFFD: "\xE2\x82" gives two replacement characters.
    EachByteReplaced,
    // Each maximal ill-formed subpart becomes one U+FFFD, as the Unicode standard recommends and
    // the WHATWG Encoding standard's decoder does: "\xE2\x82" gives one.
    EachSubpartReplaced,
};

// The text with its well-formed sequences kept as they are and everything else replaced.
std::string repairUtf8(std::string_view bytes, InvalidUtf8 policy);

// File-system paths as UTF-8 text and back, the same on every system: a narrow std::filesystem::path
// is in the ANSI code page on Windows, these are always UTF-8.
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

} // namespace launcher::encoding
