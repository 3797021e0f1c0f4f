/*
 * Turns the page's payload into typed arguments, reading one key after the other and passing on
 * the first error unchanged.
 */
#include "commands/connect_args.hpp"

#include "bridge/arguments.hpp"

namespace launcher::commands {

std::expected<ConnectArgs, std::string> decodeConnectArgs(const bridge::Payload& payload) {
    auto ip = bridge::readArg<std::string>(payload, {.command = connectCommandName, .key = "ip"});
    if (!ip) {
        return std::unexpected(std::move(ip.error()));
    }
    auto port =
        bridge::readOptionalArg<std::uint16_t>(payload, {.command = connectCommandName, .key = "port"});
    // This tests whether reading failed; a port that was not given is a success holding an empty
    // optional.
    if (!port) {
        return std::unexpected(std::move(port.error()));
    }
    return ConnectArgs{.ip = std::move(*ip), .port = *port};
}

} // namespace launcher::commands
