#include "runtime/threads.hpp"

#include <gtest/gtest.h>

namespace launcher::runtime {
namespace {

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
