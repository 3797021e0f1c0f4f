// Answers one call exactly once, now or later.
#pragma once

#include "bridge/answer.hpp"

#include <functional>
#include <memory>
#include <string>

namespace launcher::bridge {

// Copies share one call: the first answer wins and later ones are ignored, from any thread. When
// the last copy goes away unanswered, the call is answered with an error, so a page never waits
// forever on a facility that dropped its call.
//
// The sink runs on the thread that answers. Work done on other threads posts its result back to
// the main thread and answers there.
class Responder {
public:
    using Sink = std::function<void(Answer)>;

    explicit Responder(Sink sink);

    void answer(Answer answer) const;
    void resolve(nlohmann::json value = nullptr) const { answer(Answer::value(std::move(value))); }
    void resolveBytes(Bytes bytes) const { answer(Answer::bytes(std::move(bytes))); }
    void reject(nlohmann::json error) const { answer(Answer::error(std::move(error))); }

    bool answered() const;

    // The error sent for a call that was dropped without an answer.
    static constexpr std::string_view droppedText = "the call ended without an answer";

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace launcher::bridge
