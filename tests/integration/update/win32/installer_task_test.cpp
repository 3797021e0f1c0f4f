// The Windows installation in the background task: NSIS and MSI hand-overs and ZIP packages,
// against the loopback server, with a stand-in for the shell's start and for the process end.
#include "../task_run.hpp"
#include "encoding/utf8.hpp"

#include <gtest/gtest.h>
#include <regex>

namespace launcher::update::testing {
namespace {

using nlohmann::json;
using test::TestServer;

// Runs the update task against a loopback server with a signed feed and package, and judges it by
// what its recorders caught: output lines, error reports and events. Two tests follow a package to
// its hand-over, one as an NSIS installer and one as an MSI; a third makes the start fail; the
// last sends a table of ZIP packages that must end in a report. Arguments, system root and start
// failure are set on the TaskRun before runAgainst(), and the recorders and the temporary
// directory are read after it.
TEST(UpdateTask, HandsAVerifiedNsisPackageToItsInstallerWithTheLauncherArguments) {
    const Bytes package = nsisPackage();
    json routes = signedFeed(package);
    // Three pieces 20 ms apart let the body arrive in several reads, so the progress check below
    // has counts to compare.
    routes[1]["drip"] = {{"pieces", 3}, {"delayMs", 20}};
    TestServer server(routes);
    TaskRun task;
    task.arguments = {"/opt/tarvel/tarvel-launcher", "-a", "-b"};
    task.runAgainst(server);

    // The streamed front() is evaluated only when the expectation fails, so it is not called on an
    // empty list.
    EXPECT_TRUE(task.err.lines().empty()) << task.err.lines().front();
    const auto lines = task.out.lines();
    // One progress line and the closing line at least; with fewer, the loop would check nothing
    // and back() could meet an empty list.
    ASSERT_GE(lines.size(), 2U);
    const std::regex progress("downloaded ([0-9]+) from Some\\(70002\\)");
    std::uint64_t previous = 0;
    // The last line is left out because it is the closing message. Counts must rise strictly from
    // 0, so a repeated count fails as well as a falling one.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, progress)) << lines[i];
        EXPECT_GT(std::stoull(match[1]), previous);
        previous = std::stoull(match[1]);
    }
    EXPECT_EQ(previous, package.size());
    EXPECT_EQ(lines.back(), "download finished");

    const std::string folder = updaterFolder(task.temp());
    // regex_match needs the whole name to fit: the six characters at the end vary from run to run,
    // so only their number and alphabet are checked.
    EXPECT_TRUE(std::regex_match(folder, std::regex("Tarvel-Launcher-1\\.0\\.2-updater-[A-Za-z0-9]{6}")))
        << folder;
    const auto installer = task.temp() / folder / "Tarvel-Launcher-1.0.2-installer.exe";
    EXPECT_EQ(fileBytes(installer), package);
    // The downloaded file itself, renamed: no other copy of the package is left beside it.
    EXPECT_EQ(folderEntries(task.temp() / folder), std::vector<std::string>{installer.filename().string()});
    // Only what follows the program's own path is handed on: of the three arguments above, "-a -b"
    // comes after /ARGS.
    EXPECT_EQ(task.events.lines(),
              handOverEvents(encoding::pathToUtf8(installer), "/P /R /UPDATE /ARGS -a -b"));
}

TEST(UpdateTask, StartsMsiexecFromSystemRootForAnMsiPackage) {
    const Bytes package = msiPackage();
    TestServer server(signedFeed(package));
    TaskRun task;
    // The root is given here, so the expected msiexec path does not depend on the machine that
    // runs the test.
    task.systemRoot = "C:\\Windows";
    task.runAgainst(server);

    const auto msi = task.temp() / updaterFolder(task.temp()) / "Tarvel-Launcher-1.0.2-installer.msi";
    ASSERT_TRUE(std::filesystem::exists(msi));
    // The package path stands in quotes within the command line, and LAUNCHAPPARGS is an empty
    // quoted value, as this test sets no launcher arguments.
    EXPECT_EQ(task.events.lines(),
              handOverEvents("C:\\Windows\\System32\\msiexec.exe",
                             "/i \"" + encoding::pathToUtf8(msi) +
                                 "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""));
}

TEST(UpdateTask, AnInstallerThatCannotBeStartedLeavesTheLauncherRunning) {
    const Bytes package = nsisPackage();
    TestServer server(signedFeed(package));
    TaskRun task;
    task.startFailure = platform::StartError::NotFound;
    task.runAgainst(server);

    const auto reports = task.err.lines();
    ASSERT_EQ(reports.size(), 1U);
    // The report holds the installer's full path, whose folder has a varying suffix, so its start
    // and its end are checked separately.
    EXPECT_TRUE(reports[0].starts_with(
        "update task failed at install: InstallerStart(\"failed to start the installer "))
        << reports[0];
    EXPECT_NE(reports[0].find("Tarvel-Launcher-1.0.2-installer.exe: the program was not found"),
              std::string::npos);
    // Exactly two events are allowed, so a process end recorded after the failed start would break
    // the count.
    const auto events = task.events.lines();
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0], "before exit");
}

// Packages that reach the installation and fail there: one report, no hand-over, nothing written
// outside the temporary directory.
TEST(UpdateTask, AZipWithoutAnInstallerOrWithEntriesOutsideItsFolderIsRefused) {
    const Bytes upperCase = zipPackage({{"setup.EXE", "MZ"}, {"readme.txt", "hello"}});
    const Bytes nested = zipPackage({{"bin/setup.exe", "MZ"}});
    // Entries that would land beside the temporary directory, in a folder elsewhere, or be links.
    const test::TempDir outside;
    // The order of entries matters: readme.txt is unpacked first, the climbing entry stops the
    // work, and setup.exe after it is not written. The case below therefore expects readme.txt
    // alone.
    const Bytes climbing =
        zipPackage({{"readme.txt", "hello"}, {"../../escape.exe", "MZ-evil"}, {"setup.exe", "MZ"}});
    // The absolute name points into a folder of this test's own, so an entry that did escape would
    // land there and not elsewhere on the machine.
    const std::string absoluteName = encoding::pathToUtf8(outside.path() / "absolute.exe");
    const Bytes absolute =
        zipPackage({{"readme.txt", "hello"}, {absoluteName, "MZ-evil"}, {"setup.exe", "MZ"}});
    // The second entry goes through the first one's name. The files expected below, out and
    // out/planted.exe without setup.exe, mean that neither link was made and that "out" became a
    // plain folder.
    const Bytes links = zipPackage({{"out", encoding::pathToUtf8(outside.path()), ZipEntry::Type::Link},
                                    {"out/planted.exe", "MZ-evil"},
                                    {"setup.exe", "/bin/sh", ZipEntry::Type::Link}});
    const TestServer otherHost(json::array());
    const std::string notFound = "BinaryNotFound(\"binary for the current target not found in the archive\")";
    const std::string outsideTheFolder = "update task failed at install: Archive(\"the archive entry ";
    // Each case gives its name, the feed, the expected report, the last output line and the files
    // left unpacked. The absolute path changes with each run, so that case gives only the start of
    // its report.
    const std::vector<FailureCase> cases = {
        {"a ZIP whose installer has an upper-case extension",
         signedFeed(upperCase),
         "update task failed at install: " + notFound,
         "download finished",
         {"readme.txt", "setup.EXE"}},
        {"a ZIP with the installer in a sub-folder",
         signedFeed(nested),
         "update task failed at install: " + notFound,
         "download finished",
         {"bin", "bin/setup.exe"}},
        {"a ZIP entry with \"..\"",
         signedFeed(climbing),
         outsideTheFolder + "\\\"../../escape.exe\\\" would be written outside the folder\")",
         "download finished",
         {"readme.txt"}},
        {"a ZIP entry with an absolute path",
         signedFeed(absolute),
         outsideTheFolder,
         "download finished",
         {"readme.txt"}},
        {"a ZIP of links",
         signedFeed(links),
         "update task failed at install: " + notFound,
         "download finished",
         {"out", "out/planted.exe"}},
    };
    expectFailures(cases, otherHost, outside.path());
}

} // namespace
} // namespace launcher::update::testing
