/*
 * Keeps page events in arrival order and makes room before a push that finds the queue full.
 */
#include "shell/page_event_queue.hpp"

#include <algorithm>
#include <utility>

namespace launcher::shell {

void PageEventQueue::push(PageEvent event) {
    if (m_events.size() == capacity) {
        dropOne();
    }
    m_events.push_back(std::move(event));
}

std::deque<PageEvent> PageEventQueue::takeAll() {
    return std::exchange(m_events, {});
}

void PageEventQueue::dropOne() {
    for (auto event = m_events.begin(); event != m_events.end(); ++event) {
        // With A, B, A waiting, the first A goes; with A, B, C nothing is superseded, so the
        // fallback drops A.
        const bool superseded = std::any_of(std::next(event), m_events.end(), [&](const PageEvent& later) {
            return later.name == event->name;
        });
        if (superseded) {
            m_events.erase(event);
            return;
        }
    }
    m_events.pop_front();
}

} // namespace launcher::shell
