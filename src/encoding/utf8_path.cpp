/*
 * Passes text through std::u8string, whose character type makes std::filesystem read and write
 * UTF-8 instead of the native narrow encoding.
 */
#include "encoding/utf8_path.hpp"

namespace launcher::encoding {

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

} // namespace launcher::encoding
