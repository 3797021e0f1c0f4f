// Writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>

namespace launcher::platform {

// Writes all of `content`, retrying after interruptions and short writes; false on an error
// (errno tells which). Blocks as long as the descriptor does.
bool writeAll(int fd, std::string_view content);

} // namespace launcher::platform
