#include "bridge/bridge.hpp"

#include "bridge/access.hpp"
#include "bridge/message.hpp"

namespace launcher::bridge {

Bridge::Bridge(const Dispatcher& dispatcher, std::string callKey, std::string trustedWindow)
    : m_dispatcher(dispatcher), m_callKey(std::move(callKey)), m_trustedWindow(std::move(trustedWindow)) {}

void Bridge::receive(std::string_view text, const CallOrigin& origin, ReplySink reply) const {
    std::optional<Call> call;
    // The shell calls in from C: nothing may escape, and the page must get its answer.
    try {
        call = admit(text, origin, reply);
    } catch (const std::exception& error) {
        reply(encodeReply(Answer::error(error.what())));
        return;
    }
    if (call) {
        const Responder responder(
            [reply = std::move(reply)](const Answer& answer) { reply(encodeReply(answer)); });
        m_dispatcher.dispatch(std::move(*call), responder);
    }
}

std::optional<Call> Bridge::admit(std::string_view text, const CallOrigin& origin,
                                  const ReplySink& reply) const {
    auto message = parseMessage(text);
    if (!message) {
        reply(encodeReply(Answer::error("invalid message")));
        return std::nullopt;
    }
    // The shell cannot tell which frame posted, so the key proves the injected script sent it.
    // A call refused here never reaches the permission check, a facility or a command.
    if (!keysMatch(m_callKey, message->key) || origin.windowLabel != m_trustedWindow ||
        !isOnOrigin(origin.pageUrl, m_dispatcher.assetOrigins())) {
        reply(encodeReply(Answer::error(notAllowedText(message->cmd))));
        return std::nullopt;
    }
    return Call{.name = std::move(message->cmd), .payload = std::move(message->payload), .origin = origin};
}

} // namespace launcher::bridge
