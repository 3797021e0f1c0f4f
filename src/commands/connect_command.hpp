// `connect` as the page calls it: its arguments and its entry in the bridge's command table.
#pragma once

#include "bridge/answer.hpp"
#include "bridge/command_table.hpp"
#include "platform/process.hpp"
#include "platform/registry.hpp"

#include <cstdint>
#include <expected>
#include <memory>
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

// Reads the call's arguments and runs `connect` on this thread with the registry and starter given.
// The answer is null on success; an argument error or the command's failure text otherwise, and
// after an argument error the registry is not touched.
bridge::Command connectCommand(std::shared_ptr<platform::Registry> registry,
                               std::shared_ptr<platform::ProcessStarter> starter);

} // namespace launcher::commands
