// Reading the arguments of the program's own command `connect`.
#pragma once

#include "bridge/answer.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::bridge {

struct ConnectArgs {
    std::string ip;
    std::optional<std::uint16_t> port; // absent or null: none given
};

// The command itself (it lives with the program's commands); answers nothing or its error text.
using ConnectFunction =
    std::function<std::expected<void, std::string>(std::string_view ip, std::optional<std::uint16_t> port)>;

// "invalid args `KEY` for command `NAME`: REASON"
std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view reason);

// Reads `ip` (a string, required) and then `port` (null, absent, or an integer from 0 to 65535);
// other keys are ignored. The first failure is the answer, in the texts above.
std::expected<ConnectArgs, std::string> decodeConnectArgs(const Payload& payload);

} // namespace launcher::bridge
