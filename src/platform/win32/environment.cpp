#include "platform/environment.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"

#include <vector>
#include <windows.h>

namespace launcher::platform {

std::optional<std::string> environmentVariable(std::string_view name) {
    const auto wideName = encoding::utf8ToUtf16(name);
    if (!wideName) {
        return std::nullopt;
    }
    const std::wstring key = toWide(*wideName);
    std::vector<wchar_t> buffer(256);
    while (true) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(key.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < buffer.size()) {
            return encoding::utf16ToUtf8(fromWide(std::wstring_view(buffer.data(), length)));
        }
        buffer.resize(length);
    }
}

bool environmentVariableIsSet(std::string_view name) {
    const std::wstring key = utf8ToWide(name);
    SetLastError(ERROR_SUCCESS);
    wchar_t probe[1];
    return GetEnvironmentVariableW(key.c_str(), probe, 1) != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

void setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
    const std::wstring key = utf8ToWide(name);
    if (value) {
        SetEnvironmentVariableW(key.c_str(), utf8ToWide(*value).c_str());
    } else {
        SetEnvironmentVariableW(key.c_str(), nullptr);
    }
}

} // namespace launcher::platform
