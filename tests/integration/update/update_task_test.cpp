// The whole background task against a real HTTPS server on loopback, with a stand-in for the
// platform's process start and for the process end.
#include "encoding/utf8_path.hpp"
#include "support/async_result.hpp"
#include "support/temp_dir.hpp"
#include "update/update_task.hpp"
#include "update/zip_extractor.hpp"
#include "update_loopback.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <thread>

namespace launcher::update::testing {
namespace {

using nlohmann::json;
using test::TestServer;

runtime::WorkerPool& onePool() {
    // One worker: a task that held it while waiting would starve everything else.
    static auto* workers = new runtime::WorkerPool(1);
    return *workers;
}

// One run of the task and everything it touched.
class TaskRun {
public:
    std::optional<std::string> systemRoot;
    std::optional<platform::StartError> startFailure;
    std::vector<std::string> arguments{"/opt/tarvel/tarvel-launcher"};

    Recorder out;    // standard output
    Recorder err;    // standard error
    Recorder events; // clean-up, installer start, process end
    test::TempDir root;

    // The user's temporary directory: a folder in `root`, so that anything written beside it shows.
    // Its name has a blank, which the installer's command line must quote.
    std::filesystem::path temp() const { return root.path() / tempName; }
    static constexpr std::string_view tempName = "user temp";

    // Spawns the task; `ended` is told when it has ended.
    void spawn(net::HttpClient& http, const json& settings, std::function<void()> ended) {
        std::filesystem::create_directories(temp());
        m_starter = std::make_unique<RecordingStarter>(events.sink(), startFailure);
        InstallServices install{*m_starter, m_extractor,
                                [this](int status) { events.add("exit " + std::to_string(status)); },
                                [this] { return std::expected<std::filesystem::path, std::string>(temp()); },
                                [this] { return systemRoot; }};
        UpdateTaskServices services{http, onePool(), install,
                                    [this](std::string_view line) { out.add(std::string(line)); },
                                    [this](std::string_view line) { err.add(std::string(line)); }};
        spawnUpdateTask({settings, launcherIdentity(arguments, [this] { events.add("before exit"); })},
                        std::move(services), std::move(ended));
    }

    void run(net::HttpClient& http, const json& settings) {
        test::AsyncResult<bool> ended;
        spawn(http, settings, [done = ended.callback()] { done(true); });
        ended.get();
    }

private:
    std::unique_ptr<RecordingStarter> m_starter;
    ZipExtractor m_extractor;
};

json feedAndPackage(const Bytes& package, const std::string& signature, std::string_view version = "1.0.2") {
    return json::array({{{"path", "/latest.json"}, {"body", manifest(version, packageUrl, signature).dump()}},
                        bytesRoute("/package", package)});
}

// The name of the one folder the task made in the temporary directory.
std::string updaterFolder(const std::filesystem::path& temp) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
        names.push_back(entry.path().filename().string());
    }
    return names.size() == 1 ? names.front() : "";
}

TEST(UpdateTask, HandsAVerifiedNsisPackageToItsInstallerWithTheLauncherArguments) {
    const Bytes package = nsisPackage();
    json routes = feedAndPackage(package, trustedKey().sign(package));
    routes[1]["drip"] = {{"pieces", 3}, {"delayMs", 20}};
    TestServer server(routes);
    useServer(server);
    net::HttpClient http;
    TaskRun task;
    task.arguments = {"/opt/tarvel/tarvel-launcher", "-a", "-b"};
    task.run(http, updaterSettings({std::string(feedUrl)}));

    EXPECT_TRUE(task.err.lines().empty()) << task.err.lines().front();
    const auto lines = task.out.lines();
    ASSERT_GE(lines.size(), 2U);
    const std::regex progress("downloaded ([0-9]+) from Some\\(70002\\)");
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, progress)) << lines[i];
        EXPECT_GT(std::stoull(match[1]), previous);
        previous = std::stoull(match[1]);
    }
    EXPECT_EQ(previous, package.size());
    EXPECT_EQ(lines.back(), "download finished");

    const std::string folder = updaterFolder(task.temp());
    EXPECT_TRUE(std::regex_match(folder, std::regex("Tarvel-Launcher-1\\.0\\.2-updater-[A-Za-z0-9]{6}")))
        << folder;
    const auto installer = task.temp() / folder / "Tarvel-Launcher-1.0.2-installer.exe";
    std::ifstream written(installer, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), package);
    EXPECT_EQ(task.events.lines(), (std::vector<std::string>{"before exit",
                                                             "open " + encoding::pathToUtf8(installer) +
                                                                 " | /P /R /UPDATE /ARGS -a -b | dir= show=5",
                                                             "exit 0"}));
}

TEST(UpdateTask, StartsMsiexecFromSystemRootForAnMsiPackage) {
    const Bytes package = msiPackage();
    TestServer server(feedAndPackage(package, trustedKey().sign(package)));
    useServer(server);
    net::HttpClient http;
    TaskRun task;
    task.systemRoot = "C:\\Windows";
    task.run(http, updaterSettings({std::string(feedUrl)}));

    const auto msi = task.temp() / updaterFolder(task.temp()) / "Tarvel-Launcher-1.0.2-installer.msi";
    ASSERT_TRUE(std::filesystem::exists(msi));
    EXPECT_EQ(task.events.lines(),
              (std::vector<std::string>{
                  "before exit",
                  "open C:\\Windows\\System32\\msiexec.exe | /i \"" + encoding::pathToUtf8(msi) +
                      "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\" | dir= show=5",
                  "exit 0"}));
}

// Failures and attacks alike: one report, no hand-over, nothing written outside the temporary
// directory and, before the package is verified, nothing written at all.
TEST(UpdateTask, AnErrorEndsTheTaskWithOneReportAndNoHandOver) {
    const Bytes nsis = nsisPackage();
    Bytes nextRelease = nsis;
    nextRelease.back() ^= 0x5A;
    const Bytes upperCase = zipPackage({{"setup.EXE", "MZ"}, {"readme.txt", "hello"}});
    const Bytes nested = zipPackage({{"bin/setup.exe", "MZ"}});
    const Bytes oneByte{'M'};
    // Entries that would land beside the temporary directory, in a folder elsewhere, or be links.
    const test::TempDir outside;
    const Bytes climbing =
        zipPackage({{"readme.txt", "hello"}, {"../../escape.exe", "MZ-evil"}, {"setup.exe", "MZ"}});
    const std::string absoluteName = encoding::pathToUtf8(outside.path() / "absolute.exe");
    const Bytes absolute =
        zipPackage({{"readme.txt", "hello"}, {absoluteName, "MZ-evil"}, {"setup.exe", "MZ"}});
    const Bytes links = zipPackage({{"out", encoding::pathToUtf8(outside.path()), ZipEntry::Type::Link},
                                    {"out/planted.exe", "MZ-evil"},
                                    {"setup.exe", "/bin/sh", ZipEntry::Type::Link}});
    // Another host that serves what an attacker would.
    const std::string elsewhere = "https://" + std::string(test::otherTestHost);
    TestServer otherHost(
        json::array({{{"path", "/latest.json"},
                      {"body", manifest("1.0.2", elsewhere + "/own-package", otherKey().sign(nsis)).dump()}},
                     bytesRoute("/own-package", nsis),
                     bytesRoute("/package", nextRelease)}));
    const auto redirected = [](std::string_view path, const std::string& to) {
        return json{{"path", path}, {"redirect", to}};
    };
    const std::string notFound = "BinaryNotFound(\"binary for the current target not found in the archive\")";
    const std::string verificationFailed =
        "update task failed at download: Minisign(\"The signature verification failed\")";
    const std::string outsideTheFolder = "update task failed at install: Archive(\"the archive entry ";
    struct Case {
        const char* name;
        json routes;
        std::string report;             // the report's beginning; empty: no report at all
        std::string lastLine;           // the last line on standard output; empty: none at all
        std::vector<std::string> files; // left in the temporary directory, below the new folder
    };
    const std::vector<Case> cases = {
        {"a rollback to the running version",
         feedAndPackage(nsis, trustedKey().sign(nsis), "1.0.1"),
         "",
         "",
         {}},
        {"a rollback to an older version",
         feedAndPackage(nsis, trustedKey().sign(nsis), "0.9.0"),
         "",
         "",
         {}},
        {"no feed", json::array(), "update task failed at check: NoRelease(", "", {}},
        {"the package is missing",
         json::array({{{"path", "/latest.json"}, {"body", manifest("1.0.2", packageUrl, "c2ln").dump()}}}),
         "update task failed at download: DownloadStatus(\"Download request failed with status: 404 Not "
         "Found\")",
         "",
         {}},
        {"signed with another key",
         feedAndPackage(nsis, otherKey().sign(nsis)),
         "update task failed at download: Minisign(\"The signature was created with a different key than the "
         "one "
         "provided\")",
         "download finished",
         {}},
        {"a bad signature",
         feedAndPackage(nsis, alteredSignature(trustedKey().sign(nsis))),
         verificationFailed,
         "download finished",
         {}},
        {"the manifest of one release and the package of another",
         json::array({{{"path", "/latest.json"},
                       {"body", manifest("1.0.2", packageUrl, trustedKey().sign(nsis)).dump()}},
                      bytesRoute("/package", nextRelease)}),
         verificationFailed,
         "download finished",
         {}},
        {"the feed redirects to http",
         json::array({redirected("/latest.json", "http://launcher.tarvel.invalid/latest.json")}),
         "update task failed at check: Http(\"error sending request for url "
         "(https://launcher.tarvel.invalid/latest.json): redirect from https to http refused: "
         "http://launcher.tarvel.invalid/latest.json\")",
         "",
         {}},
        {"the package redirects to http",
         json::array({{{"path", "/latest.json"},
                       {"body", manifest("1.0.2", packageUrl, trustedKey().sign(nsis)).dump()}},
                      redirected("/package", "http://launcher.tarvel.invalid/package")}),
         "update task failed at download: Http(\"error sending request for url "
         "(https://launcher.tarvel.invalid/package): redirect from https to http refused: "
         "http://launcher.tarvel.invalid/package\")",
         "",
         {}},
        {"the feed redirects to another host offering its own package",
         json::array({redirected("/latest.json", elsewhere + "/latest.json")}),
         "update task failed at download: Minisign(\"The signature was created with a different key than the "
         "one provided\")",
         "download finished",
         {}},
        {"the package redirects to another host serving other bytes",
         json::array({{{"path", "/latest.json"},
                       {"body", manifest("1.0.2", packageUrl, trustedKey().sign(nsis)).dump()}},
                      redirected("/package", elsewhere + "/package")}),
         verificationFailed,
         "download finished",
         {}},
        {"a ZIP whose installer has an upper-case extension",
         feedAndPackage(upperCase, trustedKey().sign(upperCase)),
         "update task failed at install: " + notFound,
         "download finished",
         {"readme.txt", "setup.EXE"}},
        {"a ZIP with the installer in a sub-folder",
         feedAndPackage(nested, trustedKey().sign(nested)),
         "update task failed at install: " + notFound,
         "download finished",
         {"bin", "bin/setup.exe"}},
        {"a ZIP entry with \"..\"",
         feedAndPackage(climbing, trustedKey().sign(climbing)),
         outsideTheFolder + "\\\"../../escape.exe\\\" would be written outside the folder\")",
         "download finished",
         {"readme.txt"}},
        {"a ZIP entry with an absolute path",
         feedAndPackage(absolute, trustedKey().sign(absolute)),
         outsideTheFolder,
         "download finished",
         {"readme.txt"}},
        {"a ZIP of links",
         feedAndPackage(links, trustedKey().sign(links)),
         "update task failed at install: " + notFound,
         "download finished",
         {"out", "out/planted.exe"}},
        {"a package of one byte",
         feedAndPackage(oneByte, trustedKey().sign(oneByte)),
         "update task failed at install: InvalidFormat(\"invalid updater binary format\")",
         "download finished",
         {}},
    };
    for (const Case& c : cases) {
        TestServer server(c.routes);
        useServer(server, {otherHost.connectTo(test::otherTestHost)});
        net::HttpClient http;
        TaskRun task;
        task.run(http, updaterSettings({std::string(feedUrl)}));

        const auto reports = task.err.lines();
        if (c.report.empty()) {
            EXPECT_TRUE(reports.empty()) << c.name << ": " << reports.front();
        } else {
            ASSERT_EQ(reports.size(), 1U) << c.name;
            EXPECT_TRUE(reports[0].starts_with(c.report)) << c.name << ": " << reports[0];
        }
        const auto lines = task.out.lines();
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.lastLine) << c.name;
        EXPECT_TRUE(task.events.lines().empty()) << c.name;
        auto entries = folderEntries(task.temp());
        if (!c.files.empty()) {
            ASSERT_FALSE(entries.empty()) << c.name;
            const std::string folder = entries.front();
            entries.erase(entries.begin());
            for (auto& entry : entries) {
                entry = std::filesystem::path(entry).lexically_relative(folder).generic_string();
            }
        }
        EXPECT_EQ(entries, c.files) << c.name;
        for (const auto& entry : folderEntries(task.root.path())) {
            EXPECT_TRUE(entry == TaskRun::tempName || entry.starts_with(std::string(TaskRun::tempName) + "/"))
                << c.name << ": " << entry;
        }
        EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << c.name;
    }
}

TEST(UpdateTask, AnInstallerThatCannotBeStartedLeavesTheLauncherRunning) {
    const Bytes package = nsisPackage();
    TestServer server(feedAndPackage(package, trustedKey().sign(package)));
    useServer(server);
    net::HttpClient http;
    TaskRun task;
    task.startFailure = platform::StartError::NotFound;
    task.run(http, updaterSettings({std::string(feedUrl)}));

    const auto reports = task.err.lines();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_TRUE(reports[0].starts_with(
        "update task failed at install: InstallerStart(\"failed to start the installer "))
        << reports[0];
    EXPECT_NE(reports[0].find("Tarvel-Launcher-1.0.2-installer.exe: the program was not found"),
              std::string::npos);
    const auto events = task.events.lines();
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0], "before exit");
}

TEST(UpdateTask, AWaitingTransferOccupiesNoWorker) {
    const Bytes package = nsisPackage();
    json dripping = feedAndPackage(package, trustedKey().sign(package));
    dripping[1]["drip"] = {{"pieces", 1000}, {"delayMs", 60000}};
    const struct {
        const char* name;
        json routes;
        std::size_t requests; // seen by the server once the task waits
    } cases[] = {
        {"a feed that never answers", json::array({{{"path", "/latest.json"}, {"hang", true}}}), 1},
        {"a package that comes a drop a minute", dripping, 2},
    };
    for (const auto& c : cases) {
        auto server = std::make_unique<TestServer>(c.routes);
        useServer(*server);
        net::HttpClient http;
        TaskRun task;
        test::AsyncResult<bool> ended;
        task.spawn(http, updaterSettings({std::string(feedUrl)}), [done = ended.callback()] { done(true); });
        while (server->requests().size() < c.requests) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        test::AsyncResult<bool> otherWork;
        onePool().spawn([done = otherWork.callback()] { done(true); });
        EXPECT_TRUE(otherWork.get()) << c.name;
        EXPECT_FALSE(ended.ready()) << c.name;

        server.reset(); // the transfer fails, and the task ends with its report
        ended.get();
        EXPECT_EQ(task.err.lines().size(), 1U) << c.name;
        EXPECT_TRUE(task.events.lines().empty()) << c.name;
    }
}

} // namespace
} // namespace launcher::update::testing
