#include "encoding/utf8.hpp"

namespace launcher::encoding {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// What a lead byte promises: how many continuation bytes follow, its own bits of the code point,
// and the range the first continuation byte must lie in. The range is narrowed after E0, ED, F0
// and F4, so that an overlong form, a surrogate or a value past U+10FFFF fails at its second byte.
struct Lead {
    std::size_t continuations = 0;
    char32_t bits = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

// 80 to C1 and F5 to FF start nothing: they are Lead{} with no continuations.
Lead classifyLead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {1, lead & 0x1FU};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {2, lead & 0x0FU, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {3, lead & 0x07U, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

} // namespace

Utf8Sequence readUtf8(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    const Lead kind = classifyLead(lead);
    if (kind.continuations == 0) {
        return {0, 1, false};
    }
    char32_t codePoint = kind.bits;
    for (std::size_t k = 1; k <= kind.continuations; ++k) {
        if (pos + k == text.size()) {
            return {0, k, false};
        }
        const auto next = static_cast<unsigned char>(text[pos + k]);
        const unsigned char low = k == 1 ? kind.low : 0x80;
        const unsigned char high = k == 1 ? kind.high : 0xBF;
        if (next < low || next > high) {
            return {0, k, false};
        }
        codePoint = (codePoint << 6U) | (next & 0x3FU);
    }
    return {codePoint, kind.continuations + 1, true};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Sequence sequence = readUtf8(text, pos);
        if (!sequence.wellFormed) {
            return false;
        }
        pos += sequence.length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (codePoint >> 6U)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0U | (codePoint >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xF0U | (codePoint >> 18U)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 12U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
}

std::string repairUtf8(std::string_view bytes, InvalidUtf8 policy) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Sequence sequence = readUtf8(bytes, pos);
        if (sequence.wellFormed) {
            text.append(bytes.substr(pos, sequence.length));
        } else {
            // Every byte of a subpart after its first is a continuation byte, which starts no
            // sequence: replacing each byte of the subpart replaces each byte that belongs to none.
            const std::size_t replacements = policy == InvalidUtf8::EachByteReplaced ? sequence.length : 1;
            for (std::size_t k = 0; k < replacements; ++k) {
                text.append(replacementCharacter);
            }
        }
        pos += sequence.length;
    }
    return text;
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

} // namespace launcher::encoding
