/*
 * Looks up an environment variable and returns its text only when it is set and converts cleanly
 * from UTF-8 to UTF-16.
 */
#include "platform/environment.hpp"

#include "encoding/utf16.hpp"

#include <cstdlib>

namespace launcher::platform {

std::optional<std::string> environmentVariable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !encoding::utf8ToUtf16(value)) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace launcher::platform
