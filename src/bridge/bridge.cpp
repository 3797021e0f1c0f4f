#include "bridge/bridge.hpp"

#include "bridge/access.hpp"
#include "bridge/message.hpp"

namespace launcher::bridge {

Bridge::Bridge(const Dispatcher& dispatcher, std::string callKey, std::string trustedWindow)
    : m_dispatcher(dispatcher), m_callKey(std::move(callKey)), m_trustedWindow(std::move(trustedWindow)) {}

void Bridge::receive(std::string_view text, const CallOrigin& origin, ReplySink reply) const {
    auto message = parseMessage(text);
    if (!message) {
        reply(encodeReply(Answer::error("invalid message")));
        return;
    }
    // The shell cannot tell which frame posted, so the key proves the injected script sent it.
    // A call refused here never reaches the permission check, a facility or a command.
    if (!keysMatch(m_callKey, message->key) || origin.windowLabel != m_trustedWindow ||
        !isOnOrigin(origin.pageUrl, m_dispatcher.assetOrigins())) {
        reply(encodeReply(Answer::error(notAllowedText(message->cmd))));
        return;
    }
    const Responder responder([reply = std::move(reply)](Answer answer) { reply(encodeReply(answer)); });
    m_dispatcher.dispatch(
        Call{.name = std::move(message->cmd), .payload = std::move(message->payload), .origin = origin},
        responder);
}

} // namespace launcher::bridge
