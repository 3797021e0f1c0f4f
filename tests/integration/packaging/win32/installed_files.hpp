// What the installer leaves: the files' bytes and the entry in the system's list of programs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <windows.h>

namespace launcher::packaging_test {

std::string fileBytes(const std::filesystem::path& file);

// A value of this user's uninstall entry (com.tarvel.launcher); none when it or the entry is absent.
std::optional<std::wstring> uninstallValue(const wchar_t* name);
std::optional<DWORD> uninstallNumber(const wchar_t* name);

} // namespace launcher::packaging_test
