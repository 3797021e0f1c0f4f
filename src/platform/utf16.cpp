/*
 * Converts between UTF-8 and UTF-16 one code point at a time. The strict converters check their
 * input while decoding and give up on the whole text at the first malformed sequence, so a caller
 * gets a full result or nullopt. The append helpers encode what they are handed without checking
 * it. The lossy conversion repairs a copy of its input first and then goes through the strict one.
 */
#include "platform/utf16.hpp"

namespace launcher::platform {
namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // What remains fits in 20 bits, ten for each half of the pair: U+1F600 leaves 0xF600, which
    // gives 0xD83D and 0xDE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

std::optional<std::u16string> utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for the whole result: one to three bytes become one unit, and four bytes become two.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        // The smallest code point that needs this many bytes; a lower result is an overlong form.
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // Keeps the loop below from reading past the end when the text stops inside a sequence.
        if (text.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The bit patterns alone let these through: C0 80 decodes to 0, below its minimum of 0x80;
        // F4 90 80 80 gives 0x110000; ED A0 80 gives the surrogate 0xD800.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return std::nullopt;
        }
        appendUtf16(out, codePoint);
        i += length;
    }
    return out;
}

std::optional<std::string> utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit)) {
            if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) {
                return std::nullopt;
            }
            const char32_t high = unit - 0xD800;
            // The increment consumes the low half too. For D83D DE00, high is 0x3D and low is
            // 0x200, which join to 0xF600 and then U+1F600.
            const char32_t low = text[++i] - 0xDC00;
            appendUtf8(out, 0x10000 + ((high << 10) | low));
        } else if (isLowSurrogate(unit)) {
            return std::nullopt;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string utf16ToUtf8Lossy(std::u16string_view text) {
    std::u16string repaired(text);
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        // A proper pair is skipped as a whole, otherwise its low half would look unpaired on the
        // next round.
        if (isHighSurrogate(repaired[i]) && i + 1 < repaired.size() && isLowSurrogate(repaired[i + 1])) {
            ++i;
        } else if (isHighSurrogate(repaired[i]) || isLowSurrogate(repaired[i])) {
            repaired[i] = u'\xFFFD';
        }
    }
    // Every surrogate left is paired, so the conversion cannot fail.
    return utf16ToUtf8(repaired).value_or(std::string());
}

// Applies the same pairing rule as utf16ToUtf8 without building a result; empty text is valid.
bool isValidUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i])) {
            if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) {
                return false;
            }
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace launcher::platform
