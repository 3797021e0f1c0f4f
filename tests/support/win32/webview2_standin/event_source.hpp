// The handlers the host added for one event, in the order it added them.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/handler_scope.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <atomic>
#include <utility>
#include <vector>

namespace launcher::test::standin {

// Tokens are unique across all events, so a token given to the wrong remove_ removes nothing.
inline INT64 nextEventToken() {
    static std::atomic<INT64> next{1};
    return next++;
}

// Sender is what the handlers' Invoke takes first: the web view, or for the focus events the controller.
template <class Handler, class Sender = ICoreWebView2> class EventSource {
public:
    // `name` is the event's, as a nested message loop inside one of its handlers is logged.
    explicit EventSource(const char* name = "event") : m_name(name) {}

    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (handler == nullptr || token == nullptr) {
            return E_INVALIDARG;
        }
        token->value = nextEventToken();
        m_handlers.emplace_back(token->value, ComPointer<Handler>::share(handler));
        return S_OK;
    }

    void remove(EventRegistrationToken token) {
        std::erase_if(m_handlers, [&](const auto& entry) { return entry.first == token.value; });
    }

    void clear() { m_handlers.clear(); }

    // Calls every handler with the sender and arguments; a handler may add or remove handlers
    // meanwhile, which counts from the next time.
    template <class Args> void raise(Sender* sender, Args* args) {
        const auto handlers = m_handlers;
        const HandlerScope scope(m_name);
        for (const auto& entry : handlers) {
            entry.second->Invoke(sender, args);
        }
    }

private:
    const char* m_name;
    std::vector<std::pair<INT64, ComPointer<Handler>>> m_handlers;
};

} // namespace launcher::test::standin
