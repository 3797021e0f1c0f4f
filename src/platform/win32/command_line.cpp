#include "platform/win32/command_line.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"

// clang-format off: the shell headers need <windows.h> before them.
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace launcher::platform {

std::vector<std::string> commandLineArguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (arguments == nullptr) {
        return result;
    }
    for (int i = 0; i < count; ++i) {
        result.push_back(encoding::utf16ToUtf8Lossy(fromWide(arguments[i])));
    }
    LocalFree(arguments);
    return result;
}

} // namespace launcher::platform
