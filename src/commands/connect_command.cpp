/*
 * Joins decoding, the command itself and the answer into one callable, which answers before it
 * returns.
 */
#include "commands/connect_command.hpp"

#include "commands/connect.hpp"
#include "commands/connect_args.hpp"

namespace launcher::commands {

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
