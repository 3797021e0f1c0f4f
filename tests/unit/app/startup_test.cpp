/*
 * Runs the launcher with context factories that fail, throw or return a configuration it refuses,
 * and checks the exit status and the message on stderr. EXPECT_EXIT runs its statement in a child
 * process, so the launcher can end that process while the test program goes on.
 */
#include "app/startup.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace launcher::app {
namespace {

TEST(StartupDeathTest, AContextThatFailsToBuildEndsTheProcessWithStatus101) {
    const ContextFactory failing = []() -> std::expected<AppContext, std::string> {
        return std::unexpected("invalid development URL `x`");
    };
    // Writable and closed by a null pointer, as main's own arguments are; the count of 1 leaves
    // the null out.
    char name[] = "tarvel-launcher";
    char* argv[] = {name, nullptr};
    EXPECT_EXIT(runLauncher(1, argv, failing), testing::ExitedWithCode(fatalExitStatus),
                "the application context failed during its creation: invalid development URL `x`");
}

// The exception's what() text has to end up where the returned error string would, behind the same
// prefix.
TEST(StartupDeathTest, AContextFactoryThatThrowsIsAFailedContextBuild) {
    const ContextFactory throwing = []() -> std::expected<AppContext, std::string> {
        throw std::runtime_error("boom");
    };
    char name[] = "tarvel-launcher";
    char* argv[] = {name, nullptr};
    EXPECT_EXIT(runLauncher(1, argv, throwing), testing::ExitedWithCode(fatalExitStatus),
                "the application context failed during its creation: boom");
}

TEST(StartupDeathTest, AnUpdaterEndpointWithoutHttpsEndsTheProcessWithStatus101) {
    // Static, so the lambda can use it without a capture and the pointer in AppContext stays valid
    // after the factory returns.
    static LauncherConfig config = launcherConfig();
    config.plugins["updater"]["endpoints"] = {"http://launcher.tarvel.invalid/latest.json"};
    const ContextFactory insecure = []() -> std::expected<AppContext, std::string> {
        return AppContext{&config, nullptr};
    };
    char name[] = "tarvel-launcher";
    char* argv[] = {name, nullptr};
    EXPECT_EXIT(runLauncher(1, argv, insecure), testing::ExitedWithCode(fatalExitStatus),
                "The configured updater endpoint must use a secure protocol like `https`\\.");
}

TEST(StartupDeathTest, AnUnusableTemporaryDirectoryDoesNotStopStartUp) {
    // Start-up runs as far as the context, whose failure is the one way this launcher ends.
    const ContextFactory failing = []() -> std::expected<AppContext, std::string> {
        return std::unexpected("stopped after assembly");
    };
    char name[] = "tarvel-launcher";
    char* argv[] = {name, nullptr};
    // The variable is set inside the statement, so only the child process sees the changed TMPDIR.
    EXPECT_EXIT(
        {
            ::setenv("TMPDIR", "/nonexistent/tarvel-tmp", 1);
            runLauncher(1, argv, failing);
        },
        testing::ExitedWithCode(fatalExitStatus),
        "the application context failed during its creation: stopped after assembly");
}

} // namespace
} // namespace launcher::app
