// The arguments of a Windows program, taken from its wide command line: the narrow `argv` of a
// Windows program is in the ANSI code page and loses what that cannot spell.
#pragma once

#include <string>
#include <vector>

namespace launcher::platform {

// The program path first, then each argument split by the system's rules, as UTF-8; an unpaired
// surrogate becomes U+FFFD.
std::vector<std::string> commandLineArguments();

} // namespace launcher::platform
