/*
 * Converts between bytes and Base64 text, six bits to a character. The encoder indexes one
 * alphabet string and the decoder uses a reverse table built from it at compile time, so the two
 * directions cannot disagree.
 */
#include "encoding/base64.hpp"

#include <array>

namespace launcher::encoding {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    // -1 marks what is outside the alphabet, "=" included, so padding that is still there after
    // the trim fails the decode.
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> decodeTable = makeDecodeTable();

} // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned triple = (bytes[i] << 16U) | (bytes[i + 1] << 8U) | bytes[i + 2];
        out += alphabet[(triple >> 18U) & 63U];
        out += alphabet[(triple >> 12U) & 63U];
        out += alphabet[(triple >> 6U) & 63U];
        out += alphabet[triple & 63U];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // The absent bytes count as zero bits: the single byte 0x4D gives the indexes 19 and 16,
        // so "TQ==".
        const unsigned triple = (bytes[i] << 16U) | (left == 2 ? bytes[i + 1] << 8U : 0U);
        out += alphabet[(triple >> 18U) & 63U];
        out += alphabet[(triple >> 12U) & 63U];
        out += left == 2 ? alphabet[(triple >> 6U) & 63U] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    // Padding is dropped only from a text whose full length is a multiple of four: "TQ==" becomes
    // "TQ", while "TQ=" keeps its "=" and fails in the table.
    if (text.size() % 4 == 0 && text.ends_with("==")) {
        text.remove_suffix(2);
    } else if (text.size() % 4 == 0 && text.ends_with('=')) {
        text.remove_suffix(1);
    }
    // A single character past the groups of four carries six bits, too few for a byte.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = decodeTable[static_cast<unsigned char>(c)];
        if (value < 0) {
            return std::nullopt;
        }
        buffer = (buffer << 6U) | static_cast<unsigned>(value);
        bits += 6;
        // At most six bits wait between characters, so each one completes one byte at most.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
        }
    }
    return out;
}

} // namespace launcher::encoding
