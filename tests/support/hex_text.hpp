// Bytes as lower-case hexadecimal text, the form digests are published in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace launcher::test {

inline std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xf];
    }
    return out;
}

} // namespace launcher::test
