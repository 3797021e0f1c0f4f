/*
 * Both removals report into a local error code that is then dropped, so a refusal neither throws
 * nor reaches the caller.
 */
#include "update/file_removal.hpp"

namespace launcher::update {

void discardFile(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void discardEmptyFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    if (std::filesystem::is_empty(folder, ignored) && !ignored) {
        std::filesystem::remove(folder, ignored);
    }
}

} // namespace launcher::update
