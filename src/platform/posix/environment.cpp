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

bool environmentVariableIsSet(std::string_view name) {
    return std::getenv(std::string(name).c_str()) != nullptr;
}

void setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
    const std::string key(name);
    if (value) {
        setenv(key.c_str(), value->c_str(), 1);
    } else {
        unsetenv(key.c_str());
    }
}

std::optional<ProxySetting> systemProxyFor(std::string_view) {
    return std::nullopt;
}

} // namespace launcher::platform
