/*
 * Serves the single name "connect" synchronously: the payload is decoded, the stored function is
 * called and the responder is settled before a true result goes back to the caller.
 */
#include "bridge/command_handler.hpp"

namespace launcher::bridge {

bool CommandHandler::handle(std::string_view name, const Payload& payload, const Responder& responder) const {
    if (name != "connect") {
        return false;
    }
    const auto args = decodeConnectArgs(payload);
    if (!args) {
        responder.reject(args.error());
        return true;
    }
    const auto result = m_connect(args->ip, args->port);
    if (result) {
        // Success carries no data, so the page receives JSON null.
        responder.resolve(nullptr);
    } else {
        responder.reject(result.error());
    }
    return true;
}

} // namespace launcher::bridge
