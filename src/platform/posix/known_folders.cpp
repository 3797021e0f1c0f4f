#include "platform/known_folders.hpp"

#include "platform/posix/home_folder.hpp"

#include <cstdlib>

namespace launcher::platform {

namespace {

// $VARIABLE, else `fallback` under the home folder, joined with the identifier. A relative value is
// invalid and ignored, as the XDG base directory rules say.
std::expected<std::filesystem::path, std::string>
userFolder(std::string_view identifier, const char* variable, const std::filesystem::path& fallback) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string_view::npos) {
        return std::unexpected("not a folder name: " + std::string(identifier));
    }
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return std::filesystem::path(value) / identifier;
    }
    const auto home = homeFolder();
    if (!home) {
        return std::unexpected("no home folder");
    }
    return *home / fallback / identifier;
}

} // namespace

std::expected<std::filesystem::path, std::string> applicationDataFolder(std::string_view identifier) {
    return userFolder(identifier, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::expected<std::filesystem::path, std::string> applicationStateFolder(std::string_view identifier) {
    return userFolder(identifier, "XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::expected<std::filesystem::path, std::string> temporaryDirectory() {
    // Passing an error code selects the overload that does not throw.
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return std::unexpected(error.message());
    }
    return folder;
}

} // namespace launcher::platform
