#include "support/win32/webview2_standin/configuration.hpp"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <windows.h>

namespace launcher::test::standin {
namespace {

std::optional<std::wstring> variable(const wchar_t* name) {
    // The first call returns the size with the terminating null, the second the length without it:
    // for "10" that is 3, then 2, and the resize drops the extra character.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt; // unset (an empty value reads as unset too)
    }
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::optional<HRESULT> errorNamed(const std::wstring& name) {
    if (name == L"E_FAIL") {
        return E_FAIL;
    }
    if (name == L"E_ACCESSDENIED") {
        return E_ACCESSDENIED;
    }
    if (name == L"ERROR_FILE_NOT_FOUND") {
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    if (name == L"ERROR_INVALID_STATE") {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return std::nullopt;
}

std::set<std::wstring> namesIn(const std::wstring& list) {
    std::set<std::wstring> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        // With no further comma, find() returns npos, which min() cuts to the end of the list;
        // start then passes the end and the loop stops. "A,,B" gives A and B, as empty names are
        // skipped.
        const std::size_t comma = std::min(list.find(L',', start), list.size());
        if (comma > start) {
            names.insert(list.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return names;
}

} // namespace

Configuration Configuration::fromEnvironment() {
    Configuration configuration;
    configuration.logPath = variable(L"TARVEL_WEBVIEW2_STANDIN_LOG").value_or(L"");
    configuration.scriptPath = variable(L"TARVEL_WEBVIEW2_STANDIN_SCRIPT").value_or(L"");
    if (variable(L"TARVEL_WEBVIEW2_STANDIN_NO_RUNTIME")) {
        configuration.runtime = RuntimeInstalled::No;
    }
    if (const auto failure = variable(L"TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS")) {
        configuration.controllers = ControllerCreation::Fails;
        configuration.controllerFailure = errorNamed(*failure).value_or(E_FAIL);
    }
    if (const auto failure = variable(L"TARVEL_WEBVIEW2_STANDIN_ENVIRONMENT_FAILS")) {
        // A value that is no known error name still makes the step fail, with E_FAIL.
        configuration.environmentFailure = errorNamed(*failure).value_or(E_FAIL);
    }
    if (const auto failure = variable(L"TARVEL_WEBVIEW2_STANDIN_SCRIPT_FAILS")) {
        configuration.scriptFailure = errorNamed(*failure).value_or(E_FAIL);
    }
    configuration.lackedInterfaces = namesIn(variable(L"TARVEL_WEBVIEW2_STANDIN_LACKS").value_or(L""));
    if (const auto port = variable(L"TARVEL_WEBVIEW2_STANDIN_RELAY")) {
        // Text that does not start with a number gives 0, which leaves scripted mode on.
        configuration.relayPort = static_cast<std::uint16_t>(std::wcstoul(port->c_str(), nullptr, 10));
    }
    return configuration;
}

} // namespace launcher::test::standin
