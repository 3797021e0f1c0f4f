#include "shell/win32/creation_failure.hpp"

#include "shell/win32/webview2_loader.hpp"

namespace launcher::shell::win32 {

const char* creationFailureText(HRESULT result) {
    // What the runtime answers when it finds no installation.
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return problemText(LoaderProblem::NoRuntime);
    }
    return cannotOpenWindowText;
}

} // namespace launcher::shell::win32
