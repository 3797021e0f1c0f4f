// ASCII letters, digits and case folding: the rules of protocol names (URL schemes and hosts, header
// names, Windows file extensions and registry key names). Only A-Z and a-z are letters and fold,
// only 0-9 are digits; every other byte or code unit, non-ASCII letters and digits included, is
// neither and stays as it is, whatever the locale.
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

} // namespace launcher::encoding
