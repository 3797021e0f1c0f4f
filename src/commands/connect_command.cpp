#include "commands/connect_command.hpp"

#include "bridge/arguments.hpp"
#include "commands/connect.hpp"

namespace launcher::commands {

std::expected<ConnectArgs, std::string> decodeConnectArgs(const bridge::Payload& payload) {
    auto ip = bridge::readArg<std::string>(payload, {.command = connectCommandName, .key = "ip"});
    if (!ip) {
        return std::unexpected(std::move(ip.error()));
    }
    auto port =
        bridge::readOptionalArg<std::uint16_t>(payload, {.command = connectCommandName, .key = "port"});
    if (!port) {
        return std::unexpected(std::move(port.error()));
    }
    return ConnectArgs{.ip = std::move(*ip), .port = *port};
}

bridge::Command connectCommand(std::shared_ptr<platform::Registry> registry,
                               std::shared_ptr<platform::ProcessStarter> starter) {
    // The captured shared pointers keep the registry and the starter alive as long as a copy of
    // the command exists, so the references passed to `connect` stay valid.
    return [registry = std::move(registry), starter = std::move(starter)](
               const bridge::Payload& payload, const bridge::Responder& responder) {
        const auto args = decodeConnectArgs(payload);
        if (!args) {
            responder.reject(args.error());
            return;
        }
        if (auto done = connect(args->ip, args->port, *registry, *starter); !done) {
            responder.reject(done.error());
            return;
        }
        responder.resolve(nullptr);
    };
}

} // namespace launcher::commands
