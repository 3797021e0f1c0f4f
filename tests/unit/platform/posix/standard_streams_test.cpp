#include "platform/standard_streams.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace launcher::platform {
namespace {

std::string target(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// In a child process: a stream started closed is given the null device, an open one is left alone,
// and a file opened afterwards no longer takes the stream's number.
TEST(StandardStreamsDeathTest, AClosedStreamGetsTheNullDevice) {
    EXPECT_EXIT(
        {
            const std::string error = target(STDERR_FILENO);
            ::close(STDIN_FILENO);
            ::close(STDOUT_FILENO);
            ensureStandardStreams();
            const bool guarded = target(STDIN_FILENO) == "/dev/null" &&
                                 target(STDOUT_FILENO) == "/dev/null" && target(STDERR_FILENO) == error;
            std::exit(guarded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace launcher::platform
