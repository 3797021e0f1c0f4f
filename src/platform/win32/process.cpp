/*
 * Starts programs through the Windows shell, finds the path of the running executable and ends the
 * process. Start requests go to ShellExecuteW through the ProcessStarter that
 * makeSystemProcessStarter creates, with the user's own environment put back for the call, and its
 * numeric answer becomes a StartError.
 */
#include "platform/process.hpp"

#include "platform/win32/user_environment_scope.hpp"
#include "platform/win32/wide_text.hpp"

#include <cstdio>
#include <vector>

// clang-format off: the shell headers need <windows.h> before them.
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace launcher::platform {
namespace {

// The shell takes null, not an empty string, as "not given". The pointer belongs to `text`, which
// must outlive its use.
const wchar_t* orNull(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

// The Windows shell's ShellExecuteW.
class Win32ProcessStarter final : public ProcessStarter {
public:
    std::expected<void, StartError> shellExecute(const ShellExecuteRequest& request) override {
        const std::wstring verb = toWide(request.verb);
        const std::wstring file = toWide(request.file);
        const std::wstring parameters = toWide(request.parameters);
        const std::wstring directory = toWide(request.directory);
        // Needs a name: an unnamed temporary would be destroyed at the semicolon, and the program
        // would start with the launcher's variables.
        const UserEnvironmentScope userEnvironment;
        const auto result =
            reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, orNull(verb), file.c_str(), orNull(parameters),
                                                    orNull(directory), static_cast<int>(request.show)));
        // Values above 32 mean the program was started.
        if (result > 32) {
            return {};
        }
        switch (result) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::unexpected(StartError::NotFound);
        case SE_ERR_ASSOCINCOMPLETE:
        case SE_ERR_NOASSOC:
            return std::unexpected(StartError::Unsupported);
        case SE_ERR_ACCESSDENIED:
            return std::unexpected(StartError::Declined);
        default:
            return std::unexpected(StartError::Failed);
        }
    }
};

} // namespace

std::expected<std::filesystem::path, std::string> executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected("GetModuleFileNameW failed with error " + std::to_string(GetLastError()));
        }
        // A length equal to the buffer size means the path was cut off. A path of 300 characters
        // fills the first 260 units, then fits in 520.
        if (length < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// ExitProcess skips the C runtime's own exit steps, so buffered output could be lost without the
// flush.
void exitProcess(int status) {
    (void)std::fflush(nullptr);
    // A negative status wraps: -1 becomes 4294967295.
    ExitProcess(static_cast<UINT>(status));
}

std::unique_ptr<ProcessStarter> makeSystemProcessStarter() {
    return std::make_unique<Win32ProcessStarter>();
}

} // namespace launcher::platform
