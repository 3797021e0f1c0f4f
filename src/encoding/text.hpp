// Text by ASCII rules, whatever the locale: the rules of protocol names (URL schemes and hosts,
// header names, Windows file extensions and registry key names). Only A-Z and a-z are letters and
// fold, only 0-9 are digits, only those and a-f, A-F are hexadecimal digits; every other byte or code
// unit, non-ASCII letters and digits included, is none of them and stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace launcher::encoding {

bool isAsciiLetter(char c);
bool isAsciiDigit(char c);

char toAsciiLower(char c);
char16_t toAsciiLower(char16_t unit);
// Wine orders registry names by their upper-case forms, which puts "_" after the letters.
char16_t toAsciiUpper(char16_t unit);

std::string toAsciiLower(std::string_view text);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// The value of one hexadecimal digit, or -1.
int hexDigitValue(char c);
int hexDigitValue(char16_t unit);

bool isHexDigit(char c);

// Replaces every occurrence of `from` (not empty) with `to`, left to right; a replacement is never
// searched again.
void replaceAll(std::string& text, std::string_view from, std::string_view to);

} // namespace launcher::encoding
