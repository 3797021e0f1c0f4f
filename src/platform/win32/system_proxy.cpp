/*
 * Asks WinHTTP for the current user's proxy settings, copies the server and exception lists to
 * UTF-8, frees the system's strings and leaves the choice for a scheme to
 * proxyFromInternetSettings.
 */
#include "platform/system_proxy.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/proxy_list.hpp"
#include "platform/win32/wide_text.hpp"

// clang-format off: winhttp.h needs <windows.h> before it.
#include <windows.h>
#include <winhttp.h>
// clang-format on

namespace launcher::platform {
namespace {

// A setting that is absent (null) and one that does not convert both give an empty string.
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
    // The caller owns these strings and must release them with GlobalFree, which is why the
    // auto-config URL is freed although nothing reads it.
    for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
        if (text != nullptr) {
            GlobalFree(text);
        }
    }
    return proxyFromInternetSettings(proxies, bypass, scheme);
}

} // namespace launcher::platform
