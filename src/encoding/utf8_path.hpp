// File-system paths as UTF-8 text and back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace launcher::encoding {

// The same on every system: a narrow std::filesystem::path is in the ANSI code page on Windows,
// these are always UTF-8.
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

} // namespace launcher::encoding
