// The program's own commands: the names that do not begin with "plugin:".
#pragma once

#include "bridge/answer.hpp"
#include "bridge/connect_args.hpp"
#include "bridge/responder.hpp"

#include <string_view>

namespace launcher::bridge {

class CommandHandler {
public:
    explicit CommandHandler(ConnectFunction connect) : m_connect(std::move(connect)) {}

    // Takes "connect" (exactly, with case), runs it on this thread and answers null or its error
    // text. Declines every other name without answering, and returns whether it took the call.
    bool handle(std::string_view name, const Payload& payload, const Responder& responder) const;

private:
    ConnectFunction m_connect;
};

} // namespace launcher::bridge
