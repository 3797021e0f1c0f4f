// The Windows shell's ShellExecuteW.
#include "platform/process_starter.hpp"
#include "platform/win32/user_environment_scope.hpp"
#include "platform/win32/wide_text.hpp"

// clang-format off: the shell headers need <windows.h> before them.
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace launcher::platform {
namespace {

// For the optional arguments: a null verb asks for the default action and a null directory for the
// current one. `file` is passed as it is.
const wchar_t* orNull(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

class Win32ProcessStarter final : public ProcessStarter {
public:
    std::expected<void, StartError> shellExecute(const ShellExecuteRequest& request) override {
        // Named copies, since ShellExecuteW reads them through raw pointers that must stay valid
        // during the call.
        const std::wstring verb = toWide(request.verb);
        const std::wstring file = toWide(request.file);
        const std::wstring parameters = toWide(request.parameters);
        const std::wstring directory = toWide(request.directory);
        // Built after the conversions, so that they run outside the lock that makes starts wait
        // for each other.
        const UserEnvironmentScope userEnvironment;
        const auto result =
            reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, orNull(verb), file.c_str(), orNull(parameters),
                                                    orNull(directory), static_cast<int>(request.show)));
        // Values above 32 mean the program was started.
        if (result > 32) {
            return {};
        }
        // Results of 32 or less are error codes. The shell also answers access denied when the
        // user refuses an elevation prompt, which becomes Declined; codes not listed become
        // Failed.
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

std::unique_ptr<ProcessStarter> makeSystemProcessStarter() {
    return std::make_unique<Win32ProcessStarter>();
}

} // namespace launcher::platform
