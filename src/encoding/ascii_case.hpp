// ASCII case folding: the case rules of protocol names (URL schemes and hosts, header names, Windows
// file extensions and registry key names). Only A-Z and a-z fold; every other byte or code unit,
// non-ASCII letters included, stays as it is, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace launcher::encoding {

char toAsciiLower(char c);
char16_t toAsciiLower(char16_t unit);

std::string toAsciiLower(std::string_view text);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

} // namespace launcher::encoding
