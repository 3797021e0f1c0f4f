#include "assets/percent_decoding.hpp"

#include "encoding/percent.hpp"

#include <cstdint>

namespace launcher::assets {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// How many continuation bytes a lead byte needs and the range its first one must lie in
// (narrowed for E0, ED, F0 and F4 to exclude overlong forms, surrogates and values past U+10FFFF).
struct LeadByte {
    int continuations = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

LeadByte classify(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) {
        return {1, 0x80, 0xBF};
    }
    if (b == 0xE0) {
        return {2, 0xA0, 0xBF};
    }
    if (b == 0xED) {
        return {2, 0x80, 0x9F};
    }
    if (b >= 0xE1 && b <= 0xEF) {
        return {2, 0x80, 0xBF};
    }
    if (b == 0xF0) {
        return {3, 0x90, 0xBF};
    }
    if (b >= 0xF1 && b <= 0xF3) {
        return {3, 0x80, 0xBF};
    }
    if (b == 0xF4) {
        return {3, 0x80, 0x8F};
    }
    return {-1};
}

std::string toValidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            text += bytes[i++];
            continue;
        }
        const LeadByte kind = classify(lead);
        std::size_t next = i + 1;
        bool complete = kind.continuations > 0;
        for (int k = 0; complete && k < kind.continuations; ++k) {
            const std::uint8_t low = k == 0 ? kind.low : 0x80;
            const std::uint8_t high = k == 0 ? kind.high : 0xBF;
            if (next >= bytes.size() || static_cast<std::uint8_t>(bytes[next]) < low ||
                static_cast<std::uint8_t>(bytes[next]) > high) {
                complete = false;
                break;
            }
            ++next;
        }
        if (complete) {
            text.append(bytes.substr(i, next - i));
        } else {
            // The byte that broke the sequence starts the next attempt.
            text.append(replacementCharacter);
        }
        i = next;
    }
    return text;
}

} // namespace

std::string percentDecodeLossy(std::string_view text) {
    return toValidUtf8(encoding::percentDecode(text));
}

} // namespace launcher::assets
