// The registry and process start against a real Wine prefix: the hive this layer writes is the
// one Wine reads, and while a wineserver runs the layer's `wine reg` route reaches it.
#include "build_settings.hpp"
#include "commands/connect.hpp"
#include "commands/registry_text.hpp"
#include "platform/posix/fault_point.hpp"
#include "platform/posix/hive_file.hpp"
#include "platform/posix/posix_process_starter.hpp"
#include "platform/posix/spawn.hpp"
#include "platform/posix/wine_reg_tool.hpp"
#include "platform/posix/wine_registry.hpp"
#include "support/temp_prefix.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

constexpr std::uint32_t readWrite = registry_access::read | registry_access::write;

class RealWine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_loader = findWineLoader();
        s_server = findExecutable("/usr/lib/wine/wineserver64", "");
        if (!s_server) {
            s_server = findExecutable("wineserver", std::getenv("PATH") ? std::getenv("PATH") : "");
        }
        if (!s_loader || !s_server) {
            return;
        }
        s_root = new testing::TempFolder();
        std::filesystem::create_directory(s_root->path() / "home");
        // Wine links the user's folders into HOME; keep it away from the real one.
        for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
                 {"HOME", (s_root->path() / "home").string()},
                 {"WINEPREFIX", prefix().string()},
                 {"WINEDEBUG", "-all"},
                 {"WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe,winedbg.exe=d"}}) {
            s_saved.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name))
                                                         : std::nullopt);
            ::setenv(name, value.c_str(), 1);
        }
        runWine({"wineboot", "-u"});
        waitForServerExit();
    }

    static void TearDownTestSuite() {
        if (s_root == nullptr) {
            return;
        }
        runServer({"-k"}); // this prefix's server only (WINEPREFIX names it)
        waitForServerExit();
        delete s_root;
        s_root = nullptr;
        for (const auto& [name, value] : s_saved) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
        s_saved.clear();
    }

    void SetUp() override {
        if (s_root == nullptr) {
            GTEST_SKIP() << "Wine is not installed";
        }
        ASSERT_TRUE(WinePrefix(prefix()).exists());
    }

    static std::filesystem::path prefix() { return s_root->path() / "prefix"; }

    // Wine takes its command line in the locale's encoding.
    static int runWine(std::vector<std::string> arguments) {
        return runAndWait({*s_loader, std::move(arguments), environmentWith({"LC_ALL=C.UTF-8"}), {}})
            .value_or(-1);
    }
    // What `wine reg query` prints for one value; it prints in the console's code page, so only
    // ASCII values are compared this way.
    static std::string queryValue(const std::string& name) {
        const auto output = s_root->path() / "query.txt";
        const std::string script =
            "\"$0\" reg query 'HKCU\\Software\\RAGE-MP' /v '" + name + "' > '" + output.string() + "'";
        if (runAndWait({"/bin/sh", {"-c", script, *s_loader}, environmentWith({}), {}}).value_or(-1) != 0) {
            return {};
        }
        return testing::readFile(output);
    }
    static int runServer(std::vector<std::string> arguments) {
        return runAndWait({*s_server, std::move(arguments), environmentWith({}), {}}).value_or(-1);
    }
    // The server writes the hive when it ends, about a second after its last client.
    static void waitForServerExit() { runServer({"-w"}); }

    // The key's values as Wine itself reports them.
    static std::vector<HiveValue> valuesSeenByWine() {
        return WineRegTool(WinePrefix(prefix()))
            .exportKey(u"Software\\RAGE-MP")
            .value_or(std::vector<HiveValue>{});
    }
    static std::vector<HiveValue> valuesInFile() {
        const auto hive = WineHive::parse(testing::readFile(prefix() / "user.reg"));
        return hive ? hive->values(u"Software\\RAGE-MP") : std::vector<HiveValue>{};
    }

    static inline testing::TempFolder* s_root = nullptr;
    static inline std::optional<std::string> s_loader;
    static inline std::optional<std::string> s_server;
    static inline std::vector<std::pair<std::string, std::optional<std::string>>> s_saved;
};

std::vector<HiveValue> launchValues(std::u16string_view ip, std::u16string_view port) {
    return {{u"launch2.ip", 1, hiveStringData(ip)},
            {u"launch2.params", 1, hiveStringData(u"Tarvel Launcher")},
            {u"launch2.port", 1, hiveStringData(port)},
            {u"rage_path", 1, hiveStringData(u"C:\\RAGEMP")}};
}

// One test, because making a prefix takes long: first with no server, then with one running.
TEST_F(RealWine, BothRoutesReachTheHiveWineUses) {
    ASSERT_FALSE(WinePrefix(prefix()).serverRunning());
    // The launcher's own writes of the hive file, counted.
    int directWrites = 0;
    WineRegistry registry{WinePrefix(prefix()),
                          [&directWrites](const std::filesystem::path& file, std::string_view content) {
                              ++directWrites;
                              return replaceFileAtomically(file, content);
                          }};
    {
        const auto key = registry.createKey(u"Software\\RAGE-MP", readWrite);
        ASSERT_TRUE(key.has_value());
        const ScopedKey scoped(registry, *key);
        ASSERT_TRUE(registry.setStringValue(*key, u"rage_path", u"C:\\RAGEMP").has_value());
    }
    // Any small Windows program will do as the updater; it only has to start.
    std::filesystem::create_directory(prefix() / "drive_c" / "RAGEMP");
    std::filesystem::copy_file(prefix() / "drive_c" / "windows" / "system32" / "hostname.exe",
                               prefix() / "drive_c" / "RAGEMP" / "updater.exe");
    PosixProcessStarter starter{WinePrefix(prefix())};

    ASSERT_TRUE(commands::connect("сервер.рф", 22006, registry, starter).has_value());

    EXPECT_EQ(valuesSeenByWine(), launchValues(u"сервер.рф", u"22006"));
    EXPECT_NE(queryValue("launch2.port").find("REG_SZ    22006"), std::string::npos)
        << queryValue("launch2.port");
    waitForServerExit();
    EXPECT_EQ(valuesInFile(), launchValues(u"сервер.рф", u"22006"));

    // While a server runs, changes go through `wine reg`. It stays until it is told to end: a
    // server that left between two slow clients would send the launcher back to the file.
    ASSERT_EQ(runServer({"-p"}), 0);
    ASSERT_TRUE(WinePrefix(prefix()).serverRunning());

    // Nothing is written behind the server's back: the launcher writes no hive file of its own. (The
    // file says nothing here, since the server saves it every 30 s of its own accord.)
    const int writesBefore = directWrites;
    ASSERT_GT(writesBefore, 0); // with no server, it did
    ASSERT_TRUE(commands::connect("игры.рф", std::nullopt, registry, starter).has_value());
    // A missing key is made without any value (Wine's `reg add KEY` would add an empty default).
    const auto fresh = registry.createKey(u"Software\\Tarvel-Fresh", readWrite);
    ASSERT_TRUE(fresh.has_value());
    registry.closeKey(*fresh);
    EXPECT_EQ(directWrites, writesBefore);
    EXPECT_EQ(WineRegTool(WinePrefix(prefix())).exportKey(u"Software\\Tarvel-Fresh"),
              std::vector<HiveValue>{});

    // The server holds the new values.
    ASSERT_TRUE(WinePrefix(prefix()).serverRunning());
    {
        const auto key = registry.createKey(u"Software\\RAGE-MP", registry_access::read);
        ASSERT_TRUE(key.has_value());
        const ScopedKey scoped(registry, *key);
        EXPECT_EQ(commands::readRegistryText(registry, *key, u"launch2.ip"), u"игры.рф");
        EXPECT_EQ(commands::readRegistryText(registry, *key, u"launch2.port"), u"22005");
        EXPECT_EQ(commands::readRegistryText(registry, *key, u"rage_path"), u"C:\\RAGEMP");
    }
    runServer({"-k"}); // it saves the hive as it ends
    waitForServerExit();
    EXPECT_EQ(valuesInFile(), launchValues(u"игры.рф", u"22005"));

    // What Wine writes, the launcher reads from the hive file.
    ASSERT_EQ(runWine({"reg", "add", "HKCU\\Software\\RAGE-MP", "/v", "rage_path", "/t", "REG_SZ", "/d",
                       "D:\\Игры\\RAGE", "/f"}),
              0);
    waitForServerExit();
    ASSERT_FALSE(WinePrefix(prefix()).serverRunning());
    const auto key = registry.createKey(u"Software\\RAGE-MP", registry_access::read);
    ASSERT_TRUE(key.has_value());
    const ScopedKey scoped(registry, *key);
    EXPECT_EQ(commands::readRegistryText(registry, *key, u"rage_path"), u"D:\\Игры\\RAGE");
}

// A server that starts while the launcher writes the hive itself loads the old file, and writes
// that back over the new one once anything changes its registry: the launcher, seeing it running
// after the write, gives it the same values.
TEST_F(RealWine, AServerThatStartsDuringADirectWriteKeepsTheNewValues) {
    if (!build::testHooks) {
        GTEST_SKIP() << "the fault points exist only in a build with test hooks";
    }
    waitForServerExit();
    WineRegistry registry{WinePrefix(prefix())};
    const auto key = registry.createKey(u"Software\\RAGE-MP", readWrite);
    ASSERT_TRUE(key.has_value());
    const ScopedKey scoped(registry, *key);
    ASSERT_TRUE(registry.setStringValue(*key, u"rage_path", u"C:\\RAGEMP").has_value());
    ASSERT_FALSE(WinePrefix(prefix()).serverRunning());

    // Just before the new file replaces the old one: a server starts, and a client makes it load
    // the registry as it then is.
    onFaultPoint([](std::string_view step) {
        if (step == "hive-temp-synced") {
            runServer({"-p"});
            runWine({"reg", "query", "HKCU\\Software\\RAGE-MP"});
        }
    });
    const RegistryString written[] = {{u"launch2.ip", u"v2.korvan.invalid"}, {u"launch2.port", u"22006"}};
    const auto set = registry.setStringValues(*key, written);
    onFaultPoint(nullptr);
    ASSERT_TRUE(set.has_value());
    ASSERT_TRUE(WinePrefix(prefix()).serverRunning());

    // Something else changes the registry, and the server ends and saves it.
    ASSERT_EQ(runWine({"reg", "add", "HKCU\\Software\\Tarvel-Other", "/v", "x", "/d", "y", "/f"}), 0);
    runServer({"-k"});
    waitForServerExit();
    const auto hive = WineHive::parse(testing::readFile(prefix() / "user.reg"));
    ASSERT_TRUE(hive.has_value());
    const HiveValue* ip = hive->findValue(u"Software\\RAGE-MP", u"launch2.ip");
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->data, hiveStringData(u"v2.korvan.invalid"));
    EXPECT_NE(hive->findValue(u"Software\\Tarvel-Other", u"x"), nullptr);
}

} // namespace
} // namespace launcher::platform
