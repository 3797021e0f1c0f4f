#include "support/win32/webview2_standin/configuration.hpp"

#include <cwchar>
#include <optional>
#include <windows.h>

namespace launcher::test::standin {
namespace {

std::optional<std::wstring> variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt; // unset (an empty value reads as unset too)
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

} // namespace

Configuration Configuration::fromEnvironment() {
    Configuration configuration;
    configuration.logPath = variable(L"TARVEL_WEBVIEW2_STANDIN_LOG").value_or(L"");
    configuration.scriptPath = variable(L"TARVEL_WEBVIEW2_STANDIN_SCRIPT").value_or(L"");
    if (variable(L"TARVEL_WEBVIEW2_STANDIN_NO_RUNTIME")) {
        configuration.runtime = RuntimeInstalled::No;
    }
    if (variable(L"TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS")) {
        configuration.controllers = ControllerCreation::Fails;
    }
    if (const auto port = variable(L"TARVEL_WEBVIEW2_STANDIN_RELAY")) {
        configuration.relayPort = static_cast<std::uint16_t>(std::wcstoul(port->c_str(), nullptr, 10));
    }
    return configuration;
}

} // namespace launcher::test::standin
