/*
 * Checks how long an open registry key keeps its Wine prefix folder locked. Each check forks a
 * child that tries the same flock without waiting, so the tests see what another process would
 * see. One test follows the lock across two open keys, and the other starts a long-running program
 * while a key is open.
 */
#include "platform/posix/posix_process_starter.hpp"
#include "platform/posix/wine_registry.hpp"
#include "support/temp_prefix.hpp"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher::platform {
namespace {

// Whether another process could take the prefix's lock right now.
bool lockIsFree(const std::filesystem::path& folder) {
    // The probe runs in a child so that its descriptor never enters this process; the child's exit
    // also drops a lock it has just won.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HiveLock, IsHeldFromOpeningAKeyToClosingTheLast) {
    testing::TempPrefix prefix(testing::hiveWith(""));
    WineRegistry registry{WinePrefix(prefix.folder())};
    EXPECT_TRUE(lockIsFree(prefix.folder()));
    const auto first = registry.createKey(u"Software\\RAGE-MP", registry_access::read);
    const auto second = registry.createKey(u"Software\\Test-Key", registry_access::read);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(lockIsFree(prefix.folder()));
    registry.closeKey(*first);
    // One key is still open, so closing the other must not release the lock.
    EXPECT_FALSE(lockIsFree(prefix.folder()));
    registry.closeKey(*second);
    EXPECT_TRUE(lockIsFree(prefix.folder()));
}

TEST(HiveLock, IsNotInheritedByProgramsStartedMeanwhile) {
    testing::TempPrefix prefix(testing::hiveWith(""));
    testing::TempFolder folder;
    WineRegistry registry{WinePrefix(prefix.folder())};
    const auto key = registry.createKey(u"Software\\RAGE-MP", registry_access::read);
    ASSERT_TRUE(key.has_value());

    const auto pidFile = folder.path() / "pid";
    // The pid is moved into place once written, so the loop below cannot read half a file. exec
    // lets sleep keep the shell's pid, which makes it the right one to kill.
    const std::string parameters = "-c \"echo $$ > '" + pidFile.string() + ".tmp'; mv '" + pidFile.string() +
                                   ".tmp' '" + pidFile.string() + "'; exec sleep 30\"";
    PosixProcessStarter starter{WinePrefix(prefix.folder())};
    ASSERT_TRUE(starter
                    .shellExecute({u"open", u"/bin/sh", std::u16string(parameters.begin(), parameters.end()),
                                   u"", ShowMode::Normal})
                    .has_value());
    for (int attempt = 0; attempt < 500 && !std::filesystem::exists(pidFile); ++attempt) {
        ::usleep(20000);
    }
    const pid_t sleeper = std::stoi(testing::readFile(pidFile));

    registry.closeKey(*key);
    // sleep is still running here; an inherited descriptor would keep the flock held in spite of
    // the close.
    EXPECT_TRUE(lockIsFree(prefix.folder()));
    ::kill(sleeper, SIGTERM);
}

} // namespace
} // namespace launcher::platform
