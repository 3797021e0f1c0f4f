// The arguments of `connect` as the page sends them.
#pragma once

#include "bridge/answer.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::commands {

// The name the page calls the command by, exactly and with case.
inline constexpr std::string_view connectCommandName = "connect";

struct ConnectArgs {
    std::string ip;
    std::optional<std::uint16_t> port; // absent or null: none given
};

// Reads `ip` (a string, required) and then `port` (null, absent, or an integer from 0 to 65535);
// other keys are ignored. The first failure is the answer, an "invalid args" text.
std::expected<ConnectArgs, std::string> decodeConnectArgs(const bridge::Payload& payload);

} // namespace launcher::commands
