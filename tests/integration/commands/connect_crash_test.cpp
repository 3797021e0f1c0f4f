// A launcher killed with SIGKILL at each step of the hive write of a connect. Wine must always find
// a whole user.reg: the one before the connect, or the one after it.
#include "build_settings.hpp"
#include "connect_driver_process.hpp"
#include "hive_values.hpp"
#include "platform/posix/wine_hive.hpp"
#include "platform/registry.hpp"
#include "support/temp_prefix.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace launcher::commands {
namespace {

using platform::HiveValue;

// The key's values before the connect's write and after it, in the hive's order.
std::vector<HiveValue> settings(bool written) {
    std::vector<HiveValue> values;
    if (written) {
        values.push_back(text(u"launch2.ip", u"v1.korvan.invalid"));
        values.push_back(text(u"launch2.params", u"Tarvel Launcher"));
        values.push_back(text(u"launch2.port", u"22005"));
    }
    values.push_back({u"other", platform::registry_type::dword, {7, 0, 0, 0}});
    values.push_back(text(u"rage_path", u"C:\\RAGEMP"));
    return values;
}

TEST(ConnectCrash, AKilledWriterLeavesTheOldHiveOrTheNewOneWhole) {
    if (!build::testHooks) {
        GTEST_SKIP() << "the crash points exist only in a build with test hooks";
    }
    // A connect takes the prefix's lock once, reads rage_path and writes its three values
    // (launch2.ip, launch2.port, launch2.params) as one change of the hive: a temporary file
    // renamed over user.reg.
    const struct {
        const char* step;
        unsigned occurrences;
        bool replaced; // the write has replaced the file
    } steps[] = {
        {"hive-locked", 1, false},
        {"hive-temp-created", 1, false},
        {"hive-temp-half-written", 1, false},
        {"hive-temp-written", 1, false},
        {"hive-temp-synced", 1, false},
        {"hive-renamed", 1, true},
        {"hive-folder-synced", 1, true},
    };
    const std::regex leftover(R"(\.user\.reg\.[A-Za-z0-9]{6})");
    for (const auto& step : steps) {
        for (unsigned occurrence = 1; occurrence <= step.occurrences; ++occurrence) {
            const std::string killAt = std::string(step.step) + ":" + std::to_string(occurrence);
            SCOPED_TRACE(killAt);
            testing::TempPrefix prefix(
                testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\RAGEMP")")));
            const std::string before = prefix.hive();
            testing::StandInWine wine;
            const std::string wineprefix = "WINEPREFIX=" + prefix.folder().string();

            const auto killed = testing::waitForDriver(testing::startConnectDriver(
                "v1.korvan.invalid", 22005, 1, {wineprefix, "LAUNCHER_TEST_KILL_AT=" + killAt}));
            ASSERT_EQ(killed.signal, SIGKILL) << "exit status " << killed.exitStatus;

            const std::string after = prefix.hive();
            const auto hive = platform::WineHive::parse(after);
            ASSERT_TRUE(hive.has_value()) << hive.error();
            EXPECT_EQ(hive->values(u"Software\\RAGE-MP"), settings(step.replaced));
            EXPECT_EQ(testing::withoutRageKey(after), testing::withoutRageKey(before));
            EXPECT_TRUE(wine.runs().empty());

            // What the killed writer left beside the hive is its own temporary file at most, and the
            // next launcher connects all the same.
            for (const auto& entry : std::filesystem::directory_iterator(prefix.folder())) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name == "user.reg" || std::regex_match(name, leftover)) << name;
            }
            EXPECT_EQ(testing::waitForDriver(
                          testing::startConnectDriver("v1.korvan.invalid", 22005, 1, {wineprefix}))
                          .exitStatus,
                      0);
            const auto repaired = platform::WineHive::parse(prefix.hive());
            ASSERT_TRUE(repaired.has_value());
            EXPECT_EQ(repaired->values(u"Software\\RAGE-MP"), settings(true));
            // It also removed what the killed one had left.
            for (const auto& entry : std::filesystem::directory_iterator(prefix.folder())) {
                EXPECT_EQ(entry.path().filename(), "user.reg");
            }
            // The updater start is detached; its record may come a moment later.
            for (int wait = 0; wait < 100 && wine.runs().empty(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            EXPECT_EQ(wine.runs().size(), 1U);
        }
    }
}

// Were the prefix unlocked between the read of rage_path and the writes, another launcher could
// change the key in between. A second taking of the lock would end this connect.
TEST(ConnectCrash, TheReadAndTheWritesAreOneLockedStep) {
    if (!build::testHooks) {
        GTEST_SKIP() << "the crash points exist only in a build with test hooks";
    }
    testing::TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\RAGEMP")")));
    testing::StandInWine wine;
    const auto end = testing::waitForDriver(testing::startConnectDriver(
        "v1.korvan.invalid", 22005, 1,
        {"WINEPREFIX=" + prefix.folder().string(), "LAUNCHER_TEST_KILL_AT=hive-locked:2"}));
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitStatus, 0);
    const auto hive = platform::WineHive::parse(prefix.hive());
    ASSERT_TRUE(hive.has_value());
    EXPECT_EQ(hive->values(u"Software\\RAGE-MP"), settings(true));
}

} // namespace
} // namespace launcher::commands
