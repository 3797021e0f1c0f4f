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
#include "platform/posix/wine_server.hpp"
#include "support/temp_prefix.hpp"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A wineserver in a sandbox of its own, as Flatpak Steam's or Flatpak Bottles' runs: its socket is
// in a private /tmp (a mount namespace of its own), where Wine started here would not find it.
// Answers the server's process, or why there is none.
std::expected<pid_t, std::string> startSandboxedServer(const std::filesystem::path& root,
                                                       const std::string& server) {
    // The test's folder may lie in /tmp: it is bound back in over the private one.
    const std::string script =
        "exec 3<\"$0\" && mount --make-rprivate / && mount -t tmpfs tarvel-sandbox /tmp &&"
        " mkdir -p \"$0\" && mount --no-canonicalize --bind /proc/self/fd/3 \"$0\" &&"
        " exec 3<&- && { \"$1\" -f -p & echo $! > \"$0/sandboxed-server\"; }";
    std::filesystem::remove(root / "sandboxed-server");
    const auto status = runAndWait({"/usr/bin/unshare",
                                    {"-m", "/bin/sh", "-c", script, root.string(), server},
                                    environmentWith({}),
                                    {}});
    if (!status || *status != 0) {
        return std::unexpected("a private /tmp could not be made (unshare -m and a tmpfs mount need root)");
    }
    const pid_t pid = std::stoi(testing::readFile(root / "sandboxed-server"));
    // Listening once its socket is there.
    const std::filesystem::path socket = "/proc/" + std::to_string(pid) + "/cwd/socket";
    for (int wait = 0; wait < 250 && !std::filesystem::exists(socket); ++wait) {
        ::usleep(20'000);
    }
    return pid;
}

// Ends the sandboxed server when the test does (also when an assertion fails); it saves the hive
// as it ends.
class ServerEnd {
public:
    explicit ServerEnd(pid_t pid) : m_pid(pid) {}
    ServerEnd(const ServerEnd&) = delete;
    ServerEnd& operator=(const ServerEnd&) = delete;
    ~ServerEnd() { now(); }

    void now() {
        if (m_pid == 0) {
            return;
        }
        ::kill(m_pid, SIGTERM);
        const std::filesystem::path stat = "/proc/" + std::to_string(m_pid) + "/stat";
        // Until it is gone, or only a zombie that our parent has not reaped yet.
        const auto alive = [&stat] {
            const std::string text = std::filesystem::exists(stat) ? testing::readFile(stat) : std::string();
            const std::size_t name = text.rfind(')');
            return name != std::string::npos && text.compare(name, 3, ") Z") != 0;
        };
        for (int wait = 0; wait < 300 && alive(); ++wait) {
            ::usleep(20'000);
        }
        m_pid = 0;
    }

private:
    pid_t m_pid;
};

TEST_F(RealWine, AServerInASandboxIsWrittenFromInsideItOrNotAtAll) {
    ASSERT_EQ(runWine({"reg", "add", "HKCU\\Software\\RAGE-MP", "/v", "rage_path", "/d", "C:\\RAGEMP", "/f"}),
              0);
    waitForServerExit();
    WineRegistry registry{WinePrefix(prefix())};
    std::filesystem::create_directories(prefix() / "drive_c/RAGEMP");
    std::filesystem::copy_file(prefix() / "drive_c/windows/system32/hostname.exe",
                               prefix() / "drive_c/RAGEMP/updater.exe",
                               std::filesystem::copy_options::overwrite_existing);
    const auto server = startSandboxedServer(s_root->path(), *s_server);
    if (!server) {
        GTEST_SKIP() << server.error();
    }
    ServerEnd serverEnd(*server);
    const std::string before = testing::readFile(prefix() / "user.reg");

    // Written through the sandbox's own server, and the updater started there too: a second server
    // started here would not hold the values, and both would write the hive.
    PosixProcessStarter starter{WinePrefix(prefix())};
    const auto connected = commands::connect("песочница.рф", 22008, registry, starter);
    ASSERT_TRUE(connected.has_value()) << connected.error();
    EXPECT_EQ(valuesSeenByWine(), launchValues(u"песочница.рф", u"22008"));
    EXPECT_TRUE(testing::readFile(prefix() / "user.reg") == before) << "written behind the server's back";
    const auto running = findRunningServer(prefix());
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->place, RunningServer::Place::OtherNamespace) << "a second server started here";
    EXPECT_EQ(running->pid, *server);

    // Where the sandbox may not be entered (a player's process lacks the right that root has here),
    // connect refuses and writes nothing.
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_CAPBSET_DROP, CAP_SYS_ADMIN, 0, 0, 0);
        WineRegistry refused{WinePrefix(prefix())};
        PosixProcessStarter notStarted{WinePrefix(prefix())};
        const auto answer = commands::connect("чужой.рф", 22009, refused, notStarted);
        ::_exit(answer == std::unexpected(std::string(commands::connectRegistryError)) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "connect did not answer the registry error";
    EXPECT_EQ(valuesSeenByWine(), launchValues(u"песочница.рф", u"22008"));
    EXPECT_TRUE(testing::readFile(prefix() / "user.reg") == before) << "written behind the server's back";

    // The server saves what it holds when it ends.
    serverEnd.now();
    EXPECT_FALSE(WinePrefix(prefix()).serverRunning());
    EXPECT_EQ(valuesInFile(), launchValues(u"песочница.рф", u"22008"));
}

} // namespace
} // namespace launcher::platform
