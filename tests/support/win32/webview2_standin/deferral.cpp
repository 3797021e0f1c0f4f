/*
 * Counts the deferrals an event's handlers take and holds back its finish until the handlers have
 * returned and the count is back at zero. Both Complete and handlersReturned test that condition,
 * so either may come last. The State they share is owned jointly by the gate and its deferrals,
 * and its mutex guards every field.
 */
#include "support/win32/webview2_standin/deferral.hpp"

#include "support/win32/webview2_standin/stand_in.hpp"

#include <mutex>

namespace launcher::test::standin {

struct DeferralGate::State {
    std::mutex mutex;
    std::function<void()> finish;
    int pending = 0;
    bool handlersReturned = false;

    // Called with the mutex held; the finish runs from the message loop, whichever thread completes.
    // Handing it over also ends the cycle it may close through the event's arguments.
    void finishIfSettled() {
        // Two deferrals, one completed early: handlersReturned finds pending at 1 and posts
        // nothing; the second Complete brings it to 0 and posts.
        if (handlersReturned && pending == 0 && finish) {
            StandIn::instance().dispatcher().post(std::exchange(finish, nullptr));
        }
    }
};

namespace {

class Deferral final : public ComObject<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
public:
    explicit Deferral(std::shared_ptr<DeferralGate::State> gate)
        : ComObject("ICoreWebView2Deferral"), m_gate(std::move(gate)) {}

    HRESULT STDMETHODCALLTYPE Complete() override {
        if (!m_gate) {
            return logCall("ICoreWebView2Deferral::Complete", {}, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
        }
        logCall("ICoreWebView2Deferral::Complete");
        // Emptying m_gate makes a second Complete fail instead of counting twice. The local is
        // declared before the lock, so the mutex outlives its unlocking.
        const auto gate = std::move(m_gate);
        const std::lock_guard lock(gate->mutex);
        --gate->pending;
        gate->finishIfSettled();
        return S_OK;
    }

private:
    std::shared_ptr<DeferralGate::State> m_gate;
};

} // namespace

DeferralGate::DeferralGate() : m_state(std::make_shared<State>()) {}

HRESULT DeferralGate::take(ICoreWebView2Deferral** deferral) {
    if (deferral == nullptr) {
        return E_POINTER;
    }
    {
        const std::lock_guard lock(m_state->mutex);
        ++m_state->pending;
    }
    *deferral = new Deferral(m_state);
    return S_OK;
}

void DeferralGate::handlersReturned(std::function<void()> finish) {
    const std::lock_guard lock(m_state->mutex);
    m_state->handlersReturned = true;
    m_state->finish = std::move(finish);
    m_state->finishIfSettled();
}

} // namespace launcher::test::standin
