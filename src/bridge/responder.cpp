/*
 * Lets one answer through per call, however many copies of a Responder exist, because they share
 * one State. If the last copy goes away unanswered, the State destructor sends the dropped text
 * instead.
 */
#include "bridge/responder.hpp"

#include <atomic>

namespace launcher::bridge {

struct Responder::State {
    explicit State(Sink s) : sink(std::move(s)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ~State() {
        if (!answered.exchange(true) && sink) {
            try {
                sink(Answer::error(std::string(droppedText)));
            } catch (...) { // NOLINT(bugprone-empty-catch): a destructor must not throw
            }
        }
    }

    Sink sink;
    std::atomic<bool> answered = false;
};

Responder::Responder(Sink sink) : m_state(std::make_shared<State>(std::move(sink))) {}

void Responder::answer(Answer answer) const {
    // exchange tests and sets the flag in one step, so two threads cannot both reach the sink. The
    // flag is set before the sink runs, so a sink that throws is not called again.
    if (!m_state || m_state->answered.exchange(true)) {
        return;
    }
    if (m_state->sink) {
        m_state->sink(std::move(answer));
    }
}

bool Responder::answered() const {
    return !m_state || m_state->answered.load();
}

} // namespace launcher::bridge
