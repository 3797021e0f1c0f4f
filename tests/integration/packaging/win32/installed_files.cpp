/*
 * Reads back what an installation left behind so that tests can compare it: a file's raw bytes,
 * and single values of the per-user uninstall key, where a failed read becomes nullopt rather than
 * an error code.
 */
#include "installed_files.hpp"

#include <fstream>
#include <iterator>

namespace launcher::packaging_test {

namespace {

constexpr const wchar_t* uninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.tarvel.launcher";

} // namespace

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::wstring> uninstallValue(const wchar_t* name) {
    wchar_t value[1024];
    // In bytes, not characters: 2048 with Windows' two-byte wchar_t.
    DWORD size = sizeof(value);
    // RRF_RT_REG_SZ turns away values of other types, and RegGetValueW ends the text with a null,
    // which the construction below relies on.
    if (RegGetValueW(HKEY_CURRENT_USER, uninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

std::optional<DWORD> uninstallNumber(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, uninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

} // namespace launcher::packaging_test
