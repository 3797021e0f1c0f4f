#include "platform/win32/user_environment_scope.hpp"
#include "platform/win32/wide_text.hpp"
#include "shell/shell.hpp"

// clang-format off: the shell headers need <windows.h> before them.
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace launcher::shell {

std::expected<void, std::string> openWithDefaultHandler(const std::string& uri) {
    // The shell's "open" hands the URI to the registered handler (the browser) as one argument.
    const std::wstring wide = platform::utf8ToWide(uri);
    const platform::UserEnvironmentScope userEnvironment; // the browser gets the user's environment
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) {
        return std::unexpected("failed to open " + uri + ": the system found no handler (" +
                               std::to_string(result) + ")");
    }
    return {};
}

} // namespace launcher::shell
