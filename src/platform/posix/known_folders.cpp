/*
 * Works out where the application keeps its data and where temporary files go. Both functions only
 * compute or look up a path and report failure as text; neither creates a folder.
 */
#include "platform/known_folders.hpp"

#include "platform/posix/home_folder.hpp"

#include <cstdlib>

namespace launcher::platform {

std::expected<std::filesystem::path, std::string> applicationDataFolder(std::string_view identifier) {
    // The identifier must be a single path component: "a/b" or ".." would lead outside the data
    // folder, and an absolute one would replace it when joined with `/`.
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string_view::npos) {
        return std::unexpected("not a folder name: " + std::string(identifier));
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::filesystem::path(data) / identifier;
    }
    const auto home = homeFolder();
    if (!home) {
        return std::unexpected("no home folder");
    }
    return *home / ".local" / "share" / identifier;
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
