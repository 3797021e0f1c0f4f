/*
 * Checks the lines the update task prints and the text it reports on failure. Pipes stand in for
 * the output stream, so the tests can read what arrived or close an end to break the stream.
 */
#include "update/task_output.hpp"
#include "update/update_task.hpp"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace launcher::update {
namespace {

TEST(TaskOutput, EachLineArrivesWholeAtOnce) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::FILE* out = ::fdopen(fds[1], "w");
    writeLine(out, "downloaded 16384 from Some(1048576)");
    writeLine(out, "download finished");
    char buffer[128] = {};
    // Flushed per line: both are readable while the stream is still open.
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)),
              "downloaded 16384 from Some(1048576)\ndownload finished\n");
    std::fclose(out);
    ::close(fds[0]);
}

TEST(TaskOutput, AStreamNobodyReadsOrThatIsGoneIsNoError) {
    // Without this, writing to a pipe with no reader would end the test process with SIGPIPE
    // instead of returning an error.
    std::signal(SIGPIPE, SIG_IGN); // as start-up does
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::FILE* broken = ::fdopen(fds[1], "w");
    writeLine(broken, "downloaded 1 from None");
    writeLine(broken, "download finished");
    EXPECT_FALSE(std::ferror(broken));
    std::fclose(broken);

    // Here the descriptor is closed underneath the stream, so the write fails with a bad
    // descriptor.
    int closed[2];
    ASSERT_EQ(::pipe(closed), 0);
    std::FILE* gone = ::fdopen(closed[1], "w");
    ::close(closed[1]);
    ::close(closed[0]);
    writeLine(gone, "download finished");
    writeLine(nullptr, "download finished");
    std::fclose(gone);
}

TEST(UpdateTask, TheReportNamesThePlaceAndTheError) {
    EXPECT_EQ(
        failureReport({"check", UpdaterError::noRelease()}),
        "update task failed at check: NoRelease(\"Could not fetch a valid release JSON from the remote\")");
    // Quotes inside the message come out with a backslash.
    EXPECT_EQ(failureReport({"download", {UpdaterErrorKind::Http, "a \"b\""}}),
              "update task failed at download: Http(\"a \\\"b\\\"\")");
}

} // namespace
} // namespace launcher::update
