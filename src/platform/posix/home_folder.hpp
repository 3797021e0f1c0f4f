#pragma once

#include <filesystem>
#include <optional>

namespace launcher::platform {

// $HOME, else the home folder in the user database.
std::optional<std::filesystem::path> homeFolder();

} // namespace launcher::platform
