#include "app/cookie_folder.hpp"

#include "platform/files.hpp"

namespace launcher::app {

std::optional<std::filesystem::path> cookieFolder(std::string_view identifier) {
    auto folder = platform::applicationDataFolder(identifier);
    if (!folder) {
        return std::nullopt;
    }
    return std::move(*folder);
}

} // namespace launcher::app
