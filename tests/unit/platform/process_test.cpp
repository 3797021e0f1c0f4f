/*
 * Checks that executablePath names the running test program by an absolute path to an existing
 * file.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

TEST(ExecutablePath, NamesThisProgram) {
    const auto path = executablePath();
    ASSERT_TRUE(path.has_value()) << path.error();
    EXPECT_TRUE(path->is_absolute()) << path->string();
    // Ties the test to its build target's name; stem() drops an ".exe".
    EXPECT_EQ(path->stem(), "platform_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << path->string();
}

} // namespace
} // namespace launcher::platform
