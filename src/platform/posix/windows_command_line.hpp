// Splitting a Windows command-line tail into arguments, as the Microsoft C runtime does, so that a
// ShellExecute parameter string can be handed to exec; and the way back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

// Spaces and tabs separate arguments outside double quotes; 2n backslashes before a quote give n
// backslashes and the quote toggles quoting; 2n + 1 give n and a literal quote; `""` inside quotes
// is a literal quote; other backslashes stand for themselves.
std::vector<std::string> splitWindowsCommandLine(std::string_view line);

// The command-line tail that splitWindowsCommandLine reads back as exactly `arguments`: an argument
// that is empty or holds a blank, a tab or a double quote is quoted, with the backslashes before a
// quote doubled.
std::string joinWindowsCommandLine(const std::vector<std::string>& arguments);

} // namespace launcher::platform
