/*
 * Checks that runOnThreadWithStack runs its work on a different thread with the requested stack.
 */
#include "runtime/threads.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace launcher::runtime {
namespace {

TEST(SizedThread, RunsTheWorkOnAnotherThreadWithAnEightMebibyteStack) {
    std::size_t stackSize = 0;
    std::thread::id workerId;
    const auto started = runOnThreadWithStack(contextThreadStackSize, [&] {
        // Measured inside the work, since the call reports on the thread that makes it.
        stackSize = currentThreadStackSize();
        workerId = std::this_thread::get_id();
    });
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(stackSize, 8U * 1024U * 1024U);
    EXPECT_NE(workerId, std::this_thread::get_id());
}

} // namespace
} // namespace launcher::runtime
