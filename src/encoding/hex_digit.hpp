// Hexadecimal digits: 0-9, a-f and A-F, whatever the locale.
#pragma once

namespace launcher::encoding {

// The value of one hexadecimal digit, or -1.
int hexDigitValue(char c);
int hexDigitValue(char16_t unit);

bool isHexDigit(char c);

} // namespace launcher::encoding
