/*
 * Runs work through runOnThreadWithStack and checks the stack size and thread it got, and that a
 * refused stack size comes back as an error without the work being run.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/sized_thread.hpp"

namespace launcher::runtime {
namespace {

TEST(SizedThread, RunsTheWorkOnAnotherThreadWithAnEightMebibyteStack) {
    std::size_t stackSize = 0;
    std::thread::id workerId;
    const auto started = runOnThreadWithStack(contextThreadStackSize, [&] {
        stackSize = currentThreadStackSize();
        workerId = std::this_thread::get_id();
    });
    // The locals are read without a lock, which relies on the work having ended when the call
    // returns.
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(stackSize, 8U * 1024U * 1024U);
    EXPECT_NE(workerId, std::this_thread::get_id());
}

TEST(SizedThread, ReportsTheSystemErrorWhenTheThreadCannotBeCreated) {
    // A stack size below the system minimum is refused before any thread exists.
    bool ran = false;
    const auto started = runOnThreadWithStack(1, [&] { ran = true; });
    ASSERT_FALSE(started.has_value());
    EXPECT_FALSE(started.error().empty());
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace launcher::runtime
