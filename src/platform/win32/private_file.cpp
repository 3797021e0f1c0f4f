#include "platform/private_file.hpp"

#include <windows.h>

namespace launcher::platform {

// The user's own folders (the local application-data folder) already admit the user alone; a new
// file inherits that.
void createPrivateFile(const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
}

} // namespace launcher::platform
