/*
 * Answers every proxy lookup with no setting, whatever the argument.
 */
#include "platform/system_proxy.hpp"

namespace launcher::platform {

std::optional<ProxySetting> systemProxyFor(std::string_view) {
    return std::nullopt;
}

} // namespace launcher::platform
