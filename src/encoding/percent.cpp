#include "encoding/percent.hpp"

#include "encoding/text.hpp"

namespace launcher::encoding {

namespace {

// UnreservedAndSlash escapes "%" itself as "%25"; the other sets leave it standing, so escapes
// already in the text are not escaped twice.
bool isUnescaped(unsigned char byte, Unescaped unescaped) {
    if (byte < 0x20 || byte >= 0x7F) {
        return false;
    }
    const char c = static_cast<char>(byte);
    switch (unescaped) {
    case Unescaped::UnreservedAndSlash:
        return isAsciiLetter(c) || isAsciiDigit(c) ||
               std::string_view("-._~/").find(c) != std::string_view::npos;
    case Unescaped::PrintableExceptPlus:
        return c != '+';
    case Unescaped::UrlPath:
        return std::string_view(" \"<>`{}").find(c) == std::string_view::npos;
    case Unescaped::UrlQuery:
        return std::string_view(" \"<>'").find(c) == std::string_view::npos;
    case Unescaped::UrlFragment:
        return std::string_view(" \"<>`").find(c) == std::string_view::npos;
    }
    // Reached only with a value outside the enumeration, for which everything is escaped.
    return false;
}

} // namespace

std::string percentEncode(std::string_view text, Unescaped unescaped) {
    static constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnescaped(byte, unescaped)) {
            encoded += c;
        } else {
            encoded += '%';
            // The high four bits come first: byte 0xE9 becomes "%E9".
            encoded += hexDigits[byte >> 4U];
            encoded += hexDigits[byte & 0x0FU];
        }
    }
    return encoded;
}

std::string percentDecode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                // The loop's own step passes the "%". A decoded byte is not looked at again:
                // "%2541" gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

} // namespace launcher::encoding
