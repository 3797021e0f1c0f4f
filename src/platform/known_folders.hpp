// Folders the system assigns to the user.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace launcher::platform {

// The per-user folder of the application `identifier`: the local application-data folder on
// Windows, $XDG_DATA_HOME (else ~/.local/share) on Linux, joined with the identifier. Not created.
std::expected<std::filesystem::path, std::string> applicationDataFolder(std::string_view identifier);

// The per-user folder for what the application `identifier` keeps about its runs (its log): the
// same folder as applicationDataFolder on Windows, $XDG_STATE_HOME (else ~/.local/state) on Linux,
// joined with the identifier. Not created.
std::expected<std::filesystem::path, std::string> applicationStateFolder(std::string_view identifier);

// The user's temporary directory.
std::expected<std::filesystem::path, std::string> temporaryDirectory();

} // namespace launcher::platform
