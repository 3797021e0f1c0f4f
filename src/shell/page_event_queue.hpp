// Host events for a page that is not there yet (its document not loaded, or not on an allowed
// origin): they wait, in order, and go once it is. Each event carries the whole state of its kind
// (the update's progress), so when the queue is full the oldest event that a newer one of the same
// name follows goes first; only when every waiting event is the last of its name does the oldest go.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace launcher::shell {

struct PageEvent {
    std::string name;
    std::string detailJson;
};

class PageEventQueue {
public:
    static constexpr std::size_t capacity = 64;

    void push(PageEvent event);
    // Every waiting event, oldest first; the queue is then empty.
    std::deque<PageEvent> takeAll();
    std::size_t size() const { return m_events.size(); }

private:
    void dropOne();

    std::deque<PageEvent> m_events;
};

} // namespace launcher::shell
