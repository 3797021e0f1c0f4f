/*
 * Asks whether the effective user may both write to and search a folder, as creating entries in it
 * requires.
 */
#include "platform/folder_access.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace launcher::platform {

bool folderWritable(const std::filesystem::path& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace launcher::platform
