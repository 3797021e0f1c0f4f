// Deferred events: an event whose handlers took a deferral finishes when the last one is completed,
// not when the handlers return.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <functional>
#include <memory>

namespace launcher::test::standin {

class DeferralGate {
public:
    DeferralGate();

    // GetDeferral of the event's arguments.
    HRESULT take(ICoreWebView2Deferral** deferral);

    // `finish` runs once, from the message loop, when every deferral taken is complete (at once when
    // none was taken).
    void handlersReturned(std::function<void()> finish);

    struct State; // shared with the deferrals it hands out

private:
    std::shared_ptr<State> m_state;
};

} // namespace launcher::test::standin
