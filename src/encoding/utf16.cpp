/*
 * Converts and checks text one code point at a time. Each loop reads a sequence, tests it and
 * moves on by the length the reader reported, which is at least one, so the loop ends. The strict
 * conversions discard their partial output at the first ill-formed sequence, while the lossy one
 * writes a replacement and goes on.
 */
#include "encoding/utf16.hpp"

#include "encoding/utf8.hpp"

namespace launcher::encoding {

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

struct Utf16Sequence {
    char32_t codePoint = 0; // the unpaired surrogate itself when ill-formed
    std::size_t length = 0;
    bool wellFormed = false;
};

// The code point at `text[pos]`: one unit, or two for a surrogate pair. A surrogate without its
// partner is one ill-formed unit.
Utf16Sequence readUtf16(std::u16string_view text, std::size_t pos) {
    const char16_t unit = text[pos];
    if (isHighSurrogate(unit) && pos + 1 < text.size() && isLowSurrogate(text[pos + 1])) {
        const char32_t high = unit - 0xD800U;
        const char32_t low = text[pos + 1] - 0xDC00U;
        // Each surrogate carries ten bits: D83D DE00 gives 0x3D and 0x200, joined to 0xF600, and
        // adding 0x10000 makes U+1F600.
        return {0x10000 + ((high << 10U) | low), 2, true};
    }
    // A high surrogate gets here when no low one follows it. Only that unit is consumed, so the
    // next one is still read on its own.
    return {unit, 1, !isHighSurrogate(unit) && !isLowSurrogate(unit)};
}

} // namespace

void appendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // What is left fits in twenty bits, ten for each surrogate: U+1F600 leaves 0xF600, which gives
    // D83D and DE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800U + (codePoint >> 10U)));
    out.push_back(static_cast<char16_t>(0xDC00U + (codePoint & 0x3FFU)));
}

std::optional<std::u16string> utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no UTF-8 sequence has fewer bytes than its UTF-16 form has
    // units.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Sequence sequence = readUtf8(text, pos);
        if (!sequence.wellFormed) {
            return std::nullopt;
        }
        appendUtf16(out, sequence.codePoint);
        pos += sequence.length;
    }
    return out;
}

std::optional<std::string> utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Only a starting size: units from U+0800 up can need three bytes each, and the string then
    // grows.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf16Sequence sequence = readUtf16(text, pos);
        if (!sequence.wellFormed) {
            return std::nullopt;
        }
        appendUtf8(out, sequence.codePoint);
        pos += sequence.length;
    }
    return out;
}

std::string utf16ToUtf8Lossy(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf16Sequence sequence = readUtf16(text, pos);
        // The reader returns an unpaired surrogate as its code point, which appendUtf8 would write
        // as ill-formed UTF-8.
        appendUtf8(out, sequence.wellFormed ? sequence.codePoint : U'\uFFFD');
        pos += sequence.length;
    }
    return out;
}

bool isValidUtf16(std::u16string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf16Sequence sequence = readUtf16(text, pos);
        if (!sequence.wellFormed) {
            return false;
        }
        pos += sequence.length;
    }
    return true;
}

} // namespace launcher::encoding
