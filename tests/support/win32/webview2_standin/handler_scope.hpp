// The runtime's rule for its event and completion handlers: no nested message loop or modal UI
// inside them, since the runtime's events stop meanwhile. While a host's handler runs (a scope of
// this), a message taken from the thread's queue (a message box's loop, a window's move loop) is
// logged once per handler as {"event": "nestedMessageLoop", "handler", "message"}, for the test to
// fail on.
#pragma once

namespace launcher::test::standin {

class HandlerScope {
public:
    explicit HandlerScope(const char* handler);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    const char* m_outer;
    bool m_outerReported;
};

// Watches the calling thread's message retrieval (a hook of the thread's own) until stopWatching.
void watchForNestedLoops();
void stopWatching();

} // namespace launcher::test::standin
