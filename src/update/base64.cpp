/*
 * Decodes Base64 with libsodium, trying the padded form first and then the unpadded one.
 */
#include "update/base64.hpp"

#include <sodium.h>

namespace launcher::update {

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    for (const int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
        std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
        std::size_t length = 0;
        const char* end = nullptr;
        // Given an end pointer, libsodium stops at a foreign character and still reports success,
        // so the end must be checked as well.
        if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                              variant) == 0 &&
            end == text.data() + text.size()) {
            bytes.resize(length);
            return bytes;
        }
    }
    return std::nullopt;
}

} // namespace launcher::update
