/*
 * Maps a hexadecimal digit to its value by range tests on a UTF-16 unit, which the narrow overload
 * shares by widening its argument.
 */
#include "encoding/hex_digit.hpp"

namespace launcher::encoding {

int hexDigitValue(char c) {
    // Without the step through unsigned char, a negative char would be sign-extended to a unit
    // such as 0xFFE9.
    return hexDigitValue(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

int hexDigitValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') {
        return unit - u'0';
    }
    if (unit >= u'a' && unit <= u'f') {
        return unit - u'a' + 10;
    }
    if (unit >= u'A' && unit <= u'F') {
        return unit - u'A' + 10;
    }
    return -1;
}

bool isHexDigit(char c) {
    return hexDigitValue(c) >= 0;
}

} // namespace launcher::encoding
