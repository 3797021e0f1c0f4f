#include "platform/folder_access.hpp"

namespace launcher::platform {

// The Windows update goes through an installer in the temporary directory, which asks for the
// rights it needs; the program's own folder is never written by the launcher.
bool folderWritable(const std::filesystem::path& /*folder*/) {
    return true;
}

} // namespace launcher::platform
