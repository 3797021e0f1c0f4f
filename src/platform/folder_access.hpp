// Whether this process may create and replace files in a folder.
#pragma once

#include <filesystem>

namespace launcher::platform {

// Linux: write and search permission for this process's effective user, on a file system mounted
// writable. Windows: always true (its installers ask for the rights they need).
bool folderWritable(const std::filesystem::path& folder);

} // namespace launcher::platform
