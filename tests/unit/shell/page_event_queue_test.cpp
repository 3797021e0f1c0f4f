#include "shell/page_event_queue.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace launcher::shell {
namespace {

std::vector<std::string> details(PageEventQueue& queue) {
    std::vector<std::string> out;
    for (const PageEvent& event : queue.takeAll()) {
        out.push_back(event.name + ":" + event.detailJson);
    }
    return out;
}

TEST(PageEventQueue, KeepsTheOrderAndEmptiesWhenTaken) {
    PageEventQueue queue;
    queue.push({"update-progress", "1"});
    queue.push({"other", "a"});
    queue.push({"update-progress", "2"});
    EXPECT_EQ(details(queue),
              (std::vector<std::string>{"update-progress:1", "other:a", "update-progress:2"}));
    EXPECT_EQ(queue.size(), 0U);
}

TEST(PageEventQueue, WhenFullTheOldestSupersededEventGoesFirst) {
    PageEventQueue queue;
    // One event that nothing supersedes, then progress: each new one past the capacity pushes out
    // the oldest progress event, never the lone one, and the newest progress is always there.
    queue.push({"other", "kept"});
    for (int step = 0; step < 100; ++step) {
        queue.push({"update-progress", std::to_string(step)});
    }
    const auto all = details(queue);
    ASSERT_EQ(all.size(), PageEventQueue::capacity);
    EXPECT_EQ(all.front(), "other:kept");
    EXPECT_EQ(all[1], "update-progress:37");
    EXPECT_EQ(all.back(), "update-progress:99");
}

TEST(PageEventQueue, WhenEveryEventIsTheLastOfItsNameTheOldestGoes) {
    PageEventQueue queue;
    for (std::size_t index = 0; index <= PageEventQueue::capacity; ++index) {
        queue.push({"event" + std::to_string(index), "{}"});
    }
    const auto all = details(queue);
    ASSERT_EQ(all.size(), PageEventQueue::capacity);
    EXPECT_EQ(all.front(), "event1:{}");
    EXPECT_EQ(all.back(), "event64:{}");
}

} // namespace
} // namespace launcher::shell
