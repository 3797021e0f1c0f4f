// The file `wine reg export` writes (UTF-16LE with a byte-order mark, CRLF lines, the
// "Windows Registry Editor Version 5.00" format), read back into values.
#pragma once

#include "platform/posix/wine_hive_text.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

// The values of the section `[keyName]` (a full name such as HKEY_CURRENT_USER\Software\X),
// compared without regard to ASCII case. A REG_SZ written as a quoted string comes back with its
// terminating NUL. No such section gives no values.
std::expected<std::vector<HiveValue>, std::string> parseRegExport(std::string_view bytes,
                                                                  std::u16string_view keyName);

} // namespace launcher::platform
