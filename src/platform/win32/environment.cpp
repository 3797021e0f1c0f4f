#include "platform/environment.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/proxy_list.hpp"
#include "platform/win32/wide_text.hpp"

#include <vector>

// clang-format off: winhttp.h needs <windows.h> before it.
#include <windows.h>
#include <winhttp.h>
// clang-format on

namespace launcher::platform {

std::optional<std::string> environmentVariable(std::string_view name) {
    const auto wideName = encoding::utf8ToUtf16(name);
    if (!wideName) {
        return std::nullopt;
    }
    const std::wstring key = toWide(*wideName);
    std::vector<wchar_t> buffer(256);
    while (true) {
        // An empty variable also answers length 0, so a stale error code must not make it look
        // unset.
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
        // Here length is the size needed, including the NUL.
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

namespace {

std::string utf8(LPWSTR text) {
    if (text == nullptr) {
        return {};
    }
    return encoding::utf16ToUtf8(fromWide(text)).value_or(std::string());
}

} // namespace

std::optional<ProxySetting> systemProxyFor(std::string_view scheme) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        return std::nullopt;
    }
    const std::string proxies = utf8(config.lpszProxy);
    const std::string bypass = utf8(config.lpszProxyBypass);
    for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
        if (text != nullptr) {
            GlobalFree(text);
        }
    }
    return proxyFromInternetSettings(proxies, bypass, scheme);
}

} // namespace launcher::platform
