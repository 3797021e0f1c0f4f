// UTF-8 checks for texts that come from outside (decoded signatures, process arguments).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace launcher::update {

bool isValidUtf8(std::string_view text);

// Each byte that does not belong to a well-formed sequence becomes U+FFFD.
std::string replaceInvalidUtf8(std::string_view text);

// Paths as UTF-8 text and back, the same on every system (a narrow std::filesystem::path is in the
// ANSI code page on Windows).
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

} // namespace launcher::update
