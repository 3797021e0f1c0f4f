/*
 * Checks and repairs UTF-8 text and converts file paths to and from it. isValidUtf8 and
 * replaceInvalidUtf8 walk the text the same way: sequenceLength judges the bytes at the current
 * position, and its result says how far to step. A result of 0 makes the first stop and the second
 * insert a replacement.
 */
#include "update/utf8.hpp"

#include <cstddef>

namespace launcher::update {

namespace {

// Length of the well-formed sequence at `pos`, or 0 when there is none (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
std::size_t sequenceLength(std::string_view text, std::size_t pos) {
    // Through unsigned char, since a plain char may be signed and bytes from 0x80 up would then
    // compare as negative.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Range allowed for the second byte. Some leads narrow it: E0 80 80 would be an overlong form,
    // so E0 needs at least A0, and ED A0 80 would be a surrogate, so ED stops at 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        // Covers stray continuation bytes (80 to BF), C0 and C1, which could only start overlong
        // forms, and F5 upwards.
        return 0;
    }
    // Must come before the reads below, or a sequence cut off at the end would be read past the
    // view.
    if (pos + length > text.size()) {
        return 0;
    }
    if (byte(pos + 1) < low || byte(pos + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = sequenceLength(text, pos);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::string replaceInvalidUtf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = sequenceLength(text, pos);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            // Steps one byte, not a whole sequence, so a valid character right after the damage is
            // kept: E2 82 41 becomes two U+FFFD followed by "A".
            ++pos;
        } else {
            result.append(text.substr(pos, length));
            pos += length;
        }
    }
    return result;
}

// Copies the char8_t units into a plain string byte by byte; no further conversion takes place.
std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The detour through u8string makes the path constructor read the bytes as UTF-8 instead of the
// system's narrow encoding.
std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

} // namespace launcher::update
