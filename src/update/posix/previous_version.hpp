// The previous version of the program, kept beside it as ".NAME.previous" while a new version
// starts, so that a new version that cannot start here leaves the player the old one.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace launcher::update {

std::filesystem::path previousVersionPath(const std::filesystem::path& executable);

// Keeps the program as it is now (a second name for the same file; a copy where the file system
// has no such names), in place of any earlier kept one.
std::expected<void, std::string> keepPreviousVersion(const std::filesystem::path& executable);

// Puts the kept version back in place of the program in one step.
std::expected<void, std::string> restorePreviousVersion(const std::filesystem::path& executable);

} // namespace launcher::update
