/*
 * Registers two steps, runs the clean-up twice and expects `ba`: last registered runs first, and
 * none repeats.
 */
#include "app/exit_cleanup.hpp"

#include <gtest/gtest.h>
#include <string>

namespace launcher::app {
namespace {

TEST(ExitCleanUp, StepsRunOnceInReverseOrder) {
    std::string ran;
    atExitCleanUp([&] { ran += "a"; });
    atExitCleanUp([&] { ran += "b"; });
    runExitCleanUp();
    runExitCleanUp();
    EXPECT_EQ(ran, "ba");
}

} // namespace
} // namespace launcher::app
