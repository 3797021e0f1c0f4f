// The host's end of the page bridge: one message string in, one reply string out.
#pragma once

#include "bridge/dispatcher.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::bridge {

class Bridge {
public:
    // Called once per message with the reply text, possibly later and from the thread that
    // answered (facilities answer on the main thread).
    using ReplySink = std::function<void(std::string reply)>;

    // `dispatcher` must outlive the bridge. `callKey` is the per-run key the injected script sends
    // (generateCallKey()); only calls from `trustedWindow` are served.
    Bridge(const Dispatcher& dispatcher, std::string callKey, std::string trustedWindow = "main");

    // Handles one message posted by a page. `origin` is what the shell knows of the sender.
    // Every message is answered exactly once:
    // - not a message of the wire format: {"ok":false,"error":"invalid message"};
    // - a wrong key, another window, or a page outside the asset origins: the refusal
    //   "Command NAME not allowed by ACL", and the call goes no further;
    // - otherwise the dispatcher's answer.
    void receive(std::string_view message, const CallOrigin& origin, ReplySink reply) const;

    const std::string& callKey() const { return m_callKey; }

private:
    // The call to dispatch, or nothing when `reply` has already been given the refusal.
    std::optional<Call> admit(std::string_view text, const CallOrigin& origin, const ReplySink& reply) const;

    const Dispatcher& m_dispatcher;
    std::string m_callKey;
    std::string m_trustedWindow;
};

} // namespace launcher::bridge
