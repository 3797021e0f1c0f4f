// The whole background task against a real HTTPS server on loopback, with a stand-in for the
// platform's process start and for the process end: what every system shares. The installation
// itself is tested per system (win32/installer_task_test.cpp, posix/linux_update_task_test.cpp).
#include "platform/folder_claim.hpp"
#include "task_run.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace launcher::update::testing {
namespace {

using nlohmann::json;
using test::TestServer;

// Failures and attacks that end before anything is installed, the same on every system: one
// report, no hand-over, and nothing written at all.
TEST(UpdateTask, AnErrorEndsTheTaskWithOneReportAndNoHandOver) {
    const Bytes nsis = nsisPackage();
    Bytes nextRelease = nsis;
    nextRelease.back() ^= 0x5A;
    const Bytes oneByte{'M'};
    const test::TempDir outside;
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
    const std::string verificationFailed =
        "update task failed at download: Minisign(\"The signature verification failed\")";
    const std::vector<FailureCase> cases = {
        {"a rollback to the running version", signedFeed(nsis, "1.0.1"), "", "", {}},
        {"a rollback to an older version", signedFeed(nsis, "0.9.0"), "", "", {}},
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
        {"a package of one byte",
         signedFeed(oneByte),
         "update task failed at install: InvalidFormat(\"invalid updater binary format\")",
         "download finished",
         {}},
    };
    expectFailures(cases, otherHost, outside.path());
}

TEST(UpdateTask, AWaitingTransferOccupiesNoWorker) {
    const Bytes package = nsisPackage();
    json dripping = signedFeed(package);
    // Element 1 is the package route. At 1000 pieces with a minute between them the transfer would
    // take more than 16 hours, so it cannot finish by itself while the test runs.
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
        // The server is held by pointer so that it can be destroyed in the middle of the test,
        // which breaks the open transfer.
        auto server = std::make_unique<TestServer>(c.routes);
        useServer(*server);
        net::HttpClient http;
        TaskRun task;
        test::AsyncResult<bool> ended;
        task.spawn(http, updaterSettings({std::string(feedUrl)}), [done = ended.callback()] { done(true); });
        // Waits until the request being held open has arrived. For the slow package that is the
        // second one, because the feed is fetched first. Checking the pool earlier could catch the
        // task before it has begun to wait.
        while (server->requests().size() < c.requests) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        test::AsyncResult<bool> otherWork;
        // The pool has a single worker, the same one the task was given. This job can run only if
        // the waiting transfer does not hold it.
        onePool().spawn([done = otherWork.callback()] { done(true); });
        EXPECT_TRUE(otherWork.get()) << c.name;
        // Shows that the transfer was still open when the other job ran, since otherwise the
        // worker could have been free simply because the task was over.
        EXPECT_FALSE(ended.ready()) << c.name;

        server.reset(); // the transfer fails, and the task ends with its report
        // Has to come before the end of the loop body, because the task still uses the client and
        // the recorders declared there.
        ended.get();
        EXPECT_EQ(task.err.lines().size(), 1U) << c.name;
        EXPECT_TRUE(task.events.lines().empty()) << c.name;
    }
}

// The application may end while the package is still coming: its exit clean-up removes the
// partial file and the update's folder, and the download's own end later finds nothing to remove.
TEST(UpdateTask, AnApplicationEndingDuringTheDownloadLeavesNoFile) {
    json dripping = signedFeed(nsisPackage());
    // The same slow package as in the test before, so the download is certain to be unfinished
    // when the clean-up runs.
    dripping[1]["drip"] = {{"pieces", 1000}, {"delayMs", 60000}};
    auto server = std::make_unique<TestServer>(dripping);
    useServer(*server);
    net::HttpClient http;
    TaskRun task;
    test::AsyncResult<bool> ended;
    task.spawn(http, updaterSettings({std::string(feedUrl)}), [done = ended.callback()] { done(true); });
    // The first line on standard output is the sign that the download is under way. Without this
    // wait the clean-up could run before there is a folder or a partial file to remove.
    while (task.out.lines().empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(folderEntries(task.temp()).size(), 2U); // the update's folder and the partial package
    // Runs on the test's thread while the transfer is still open, as it would when the application
    // closes in the middle of a download.
    task.runExitCleanUp();
    EXPECT_EQ(folderEntries(task.temp()), std::vector<std::string>{});

    // Breaking the connection now lets the download fail after its files are already gone. The
    // task still has to end with exactly one report.
    server.reset();
    ended.get();
    EXPECT_EQ(task.err.lines().size(), 1U);
    EXPECT_TRUE(task.events.lines().empty());
    // Checked again because the late failure goes through the task's own ending, which must not
    // bring the folder or the file back.
    EXPECT_EQ(folderEntries(task.temp()), std::vector<std::string>{});
}

// A run killed during its download leaves its folder; the next start removes such folders when
// they are provably ours and abandoned: our name, held by no live run, no installer handed over.
TEST(UpdateTask, AtStartTheUpdateFoldersOfRunsThatDiedAreRemoved) {
    TaskRun task;
    const std::filesystem::path temp = task.temp();
    const auto file = [&](const std::string& name) {
        std::filesystem::create_directories((temp / name).parent_path());
        std::ofstream(temp / name) << "left";
    };
    // Removed: a partial download, and what a ZIP without an installer left.
    file("Tarvel-Launcher-1.0.2-updater-a1B2c3/Tarvel-Launcher-1.0.2-package");
    file("Tarvel-Launcher-1.1.0-rc.1+b7-updater-Zz9Yy8/docs/readme.txt");
    std::filesystem::create_directories(temp / "Tarvel-Launcher-1.0.2-updater-e0E0e0");
    // Kept: a handed-over installer (it may still be running), a live run's folder, other names.
    const std::vector<std::string> kept = {
        "Other-App-1.0.2-updater-a1B2c3/x",
        "Tarvel-Launcher--updater-a1B2c3/x",
        "Tarvel-Launcher-1.0.2-updater-a1B2c/x",
        "Tarvel-Launcher-1.0.2-updater-d4E5f6/Tarvel-Launcher-1.0.2-installer.exe",
        "Tarvel-Launcher-1.0.2-updater-g7H8i9/Tarvel-Launcher-1.0.2-package",
        "Tarvel-Launcher-1.0.2-updater-j1K2l3",
        "Tarvel-Launcher-1.0.2-updater-m4N5o6/Setup.MSI",
    };
    for (const std::string& name : kept) {
        file(name);
    }
    auto live = platform::FolderClaim::claimNew(temp / "Tarvel-Launcher-1.0.2-updater-g7H8i9");
    ASSERT_TRUE(live);
    TestServer server(json::array({{{"path", "/latest.json"}, {"status", 204}}}));
    task.runAgainst(server);
    live->release();

    EXPECT_EQ(task.err.lines(), std::vector<std::string>{});
    std::vector<std::string> left;
    for (const std::string& entry : folderEntries(temp)) {
        if (std::filesystem::is_regular_file(temp / entry)) {
            left.push_back(entry);
        }
    }
    EXPECT_EQ(left, kept);
}

} // namespace
} // namespace launcher::update::testing
