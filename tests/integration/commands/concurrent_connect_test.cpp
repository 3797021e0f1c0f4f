#include "commands/registry_text.hpp"
#include "connect_driver_process.hpp"
#include "platform/posix/wine_registry.hpp"
#include "support/temp_prefix.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace launcher::commands {
namespace {

using platform::WinePrefix;

constexpr unsigned rounds = 500;

// Runs `body` in a child process; answers its pid. The child never returns into the test.
template <typename Body> pid_t inChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body() ? 0 : 1);
    }
    return pid;
}

TEST(ConcurrentConnect, TwoLaunchersNeverInterleaveTheirWrites) {
    // Each write syncs the hive to disk; on a memory file system the test measures the locking
    // and not the disk.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    testing::TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\RAGEMP")")), base);
    const std::string before = prefix.hive();
    testing::StandInWine wine;
    const std::vector<std::string> environment{"WINEPREFIX=" + prefix.folder().string()};

    // A reader holding the key open sees either no address yet or a complete pair, never a mix.
    const auto reader = [&] {
        platform::WineRegistry registry{WinePrefix(prefix.folder())};
        for (unsigned round = 0; round < rounds; ++round) {
            const auto key = registry.createKey(u"Software\\RAGE-MP", platform::registry_access::read);
            if (!key) {
                return false;
            }
            const platform::ScopedKey scoped(registry, *key);
            const auto ip = readRegistryText(registry, *key, u"launch2.ip");
            const auto port = readRegistryText(registry, *key, u"launch2.port");
            const bool consistent = (!ip && !port) || (ip == u"a.example" && port == u"1111") ||
                                    (ip == u"b.example" && port == u"2222");
            if (!consistent) {
                return false;
            }
        }
        return true;
    };

    const pid_t first = testing::startConnectDriver("a.example", 1111, rounds, environment);
    const pid_t second = testing::startConnectDriver("b.example", 2222, rounds, environment);
    const pid_t observer = inChild(reader);
    EXPECT_EQ(testing::waitForDriver(first).exitStatus, 0);
    EXPECT_EQ(testing::waitForDriver(second).exitStatus, 0);
    EXPECT_EQ(testing::waitForDriver(observer).exitStatus, 0);

    const std::string after = prefix.hive();
    const auto hive = platform::WineHive::parse(after);
    ASSERT_TRUE(hive.has_value());
    const auto values = hive->values(u"Software\\RAGE-MP");
    ASSERT_EQ(values.size(), 5U);
    const auto textOf = [&](std::u16string_view name) {
        const auto* value = hive->findValue(u"Software\\RAGE-MP", name);
        return value ? value->data : std::vector<std::uint8_t>{};
    };
    const bool firstWon = textOf(u"launch2.ip") == platform::hiveStringData(u"a.example") &&
                          textOf(u"launch2.port") == platform::hiveStringData(u"1111");
    const bool secondWon = textOf(u"launch2.ip") == platform::hiveStringData(u"b.example") &&
                           textOf(u"launch2.port") == platform::hiveStringData(u"2222");
    EXPECT_TRUE(firstWon || secondWon);
    EXPECT_EQ(textOf(u"launch2.params"), platform::hiveStringData(u"Tarvel Launcher"));
    EXPECT_EQ(textOf(u"rage_path"), platform::hiveStringData(u"C:\\RAGEMP"));
    EXPECT_EQ(textOf(u"other"), (std::vector<std::uint8_t>{7, 0, 0, 0}));
    // Everything outside the key is as it was, and no temporary file is left behind.
    EXPECT_EQ(testing::withoutRageKey(after), testing::withoutRageKey(before));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix.folder()), {}), 1);
    // The updater starts are detached; the last of them may still be on their way.
    for (int wait = 0; wait < 300 && wine.runs().size() < 2 * rounds; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(wine.runs().size(), 2U * rounds);
}

} // namespace
} // namespace launcher::commands
