// The Linux installation in the background task: the signed .tar.gz whose executable replaces the
// running program, which is then started with the launcher's arguments; and what is refused.
#include "../task_run.hpp"
#include "encoding/utf8.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace launcher::update::testing {
namespace {

using nlohmann::json;
using test::TestServer;

// One member of a test archive. The type comes last and defaults to a file, so {name, content} is
// enough for an ordinary one.
struct TarEntry {
    std::string name;
    std::string content; // a file's bytes, or where a link points
    enum class Type { File, Folder, SymbolicLink, HardLink, Device, Pipe } type = Type::File;
};

// A gzip-compressed tar (pax) of the entries, names as given.
Bytes tarPackage(const std::vector<TarEntry>& entries, bool compressed = true) {
    // Room for 8,388,608 bytes. libarchive writes into this memory and does not enlarge it, so the
    // finished archive has to fit.
    Bytes tar(8 << 20);
    // libarchive keeps the address and updates the count as it writes, so the variable must
    // outlive the writer.
    std::size_t used = 0;
    archive* writer = archive_write_new();
    // Format and filter have to be chosen before the archive is opened. Without the gzip filter
    // the result is a plain tar, which one of the refused cases needs.
    archive_write_set_format_pax_restricted(writer);
    if (compressed) {
        archive_write_add_filter_gzip(writer);
    }
    archive_write_open_memory(writer, tar.data(), tar.size(), &used);
    for (const auto& [name, content, type] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // Every entry carries 0755, links and devices included, so no refusal can come from
        // missing permissions.
        archive_entry_set_perm(entry, 0755);
        switch (type) {
        case TarEntry::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size goes into the header, which precedes the data, so it must be set before the
            // header is written.
            archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
            break;
        case TarEntry::Type::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case TarEntry::Type::SymbolicLink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, content.c_str());
            break;
        case TarEntry::Type::HardLink:
            // A hard link is an entry that names another member as its target. It has no size and
            // no data of its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, content.c_str());
            break;
        case TarEntry::Type::Device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            // The device numbers are only recorded in the header; building the archive creates no
            // device.
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        case TarEntry::Type::Pipe:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        archive_write_header(writer, entry);
        // Only files have data. For links the content has already gone into the header as the
        // target, and the other types have none.
        if (type == TarEntry::Type::File) {
            archive_write_data(writer, content.data(), content.size());
        }
        archive_entry_free(entry);
    }
    // Closing flushes the compressor and writes the end of the archive. Until then `used` is not
    // final, so the buffer is cut to size only afterwards.
    archive_write_close(writer);
    archive_write_free(writer);
    tar.resize(used);
    return tar;
}

// A file that passes for a program of this machine: the start of this test's own executable, then
// a text that tells one version from another.
std::string programBytes(std::string_view version) {
    // On Linux this path leads to the executable of the running process. Its first 64 bytes, the
    // length of a 64-bit ELF header, name the right machine, so the updater's check accepts the
    // result although it could not really run.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::string header(64, '\0');
    self.read(header.data(), static_cast<std::streamsize>(header.size()));
    return header + "tarvel-launcher " + std::string(version);
}

// The release the feed offers: version 1.0.2 of the program, alone in the archive.
Bytes nextRelease() {
    return tarPackage({{"tarvel-launcher", programBytes("1.0.2")}});
}

// Makes expected text comparable with the bytes that fileBytes() returns.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The installed launcher: version 1.0.1 in a folder of its own, under the name the archive gives
// it unless the player renamed it.
class Installed {
public:
    explicit Installed(std::string name = "tarvel-launcher") : m_name(std::move(name)) {
        std::ofstream(program(), std::ios::binary) << programBytes("1.0.1");
        std::filesystem::permissions(program(), std::filesystem::perms(0755));
    }

    std::filesystem::path program() const { return m_folder.path() / m_name; }
    std::filesystem::path folder() const { return m_folder.path(); }

    // Points the task at this program instead of the test's own executable. The first argument is
    // the program's path, as in argv, and further arguments go after it. The object must outlive
    // the task's run, because the folder belongs to it.
    void prepare(TaskRun& task) const {
        task.osName = "linux";
        task.executable = program();
        task.arguments = {encoding::pathToUtf8(program())};
    }

private:
    std::string m_name;
    test::TempDir m_folder;
};

TEST(LinuxUpdate, TheArchivesExecutableReplacesTheRunningProgramWhichIsThenStarted) {
    const Installed installed;
    const Bytes package = tarPackage({{"./", "", TarEntry::Type::Folder},
                                      {"./README", "read me"},
                                      {"./share", "", TarEntry::Type::Folder},
                                      {"./share/tarvel-launcher", "not this one"},
                                      {"./tarvel-launcher", programBytes("1.0.2")}});
    json routes = signedFeed(package);
    routes[1]["drip"] = {{"pieces", 3}, {"delayMs", 20}};
    TestServer server(routes);
    TaskRun task;
    installed.prepare(task);
    // Arguments are bytes on Linux: one that is not UTF-8 reaches the new version as it is.
    const std::vector<std::string> arguments{"-a", "b c", "\xff\xfe-\xd0"};
    task.arguments.insert(task.arguments.end(), arguments.begin(), arguments.end());
    task.runAgainst(server);

    EXPECT_TRUE(task.err.lines().empty()) << task.err.lines().front();
    ASSERT_FALSE(task.out.lines().empty());
    EXPECT_EQ(task.out.lines().back(), "download finished");
    EXPECT_EQ(fileBytes(installed.program()), bytesOf(programBytes("1.0.2")));
    EXPECT_EQ(std::filesystem::status(installed.program()).permissions(), std::filesystem::perms(0755));
    // Nothing else was written: no other entry, no temporary file, nothing in the temporary folder.
    EXPECT_EQ(folderEntries(installed.folder()), std::vector<std::string>{"tarvel-launcher"});
    EXPECT_EQ(folderEntries(task.temp()), std::vector<std::string>{});
    EXPECT_EQ(task.events.lines(), newVersionEvents(installed.program().string(), arguments));
}

TEST(LinuxUpdate, ACopyOfAnotherNameIsReplacedByTheArchivesProgram) {
    for (const char* name : {"tarvel", "tarvel-launcher-1.0.1"}) {
        const Installed installed(name);
        TestServer server(signedFeed(nextRelease()));
        TaskRun task;
        installed.prepare(task);
        task.runAgainst(server);

        EXPECT_EQ(task.err.lines(), std::vector<std::string>{}) << name;
        EXPECT_EQ(fileBytes(installed.program()), bytesOf(programBytes("1.0.2"))) << name;
        EXPECT_EQ(folderEntries(installed.folder()), std::vector<std::string>{name});
        EXPECT_EQ(task.events.lines(), newVersionEvents(installed.program().string(), {})) << name;
    }
}

TEST(LinuxUpdate, AProgramInAFolderItCannotWriteLeavesTheUpdateToThePackageManager) {
    const Installed installed;
    TestServer server(signedFeed(nextRelease()));
    TaskRun task;
    installed.prepare(task);
    // The folder itself stays writable; the task is merely told otherwise. The unchanged program
    // at the end therefore shows a decision of the task, not a write that failed.
    task.folderWritable = false;
    task.runAgainst(server);

    EXPECT_EQ(task.err.lines(),
              std::vector<std::string>{
                  "Tarvel-Launcher 1.0.2 is available; the system's package manager installs it (" +
                  encoding::pathToUtf8(installed.program()) + " is not updated by the launcher)"});
    EXPECT_EQ(task.out.lines(), std::vector<std::string>{});
    EXPECT_EQ(server.requests().size(), 1U); // the manifest only: nothing was downloaded
    EXPECT_EQ(task.events.lines(), std::vector<std::string>{});
    EXPECT_EQ(fileBytes(installed.program()), bytesOf(programBytes("1.0.1")));
}

// The previous version stays beside the new one until the new one has shown its window: one that
// cannot start here gives the old one back, and the launcher goes on running.
TEST(LinuxUpdate, ANewVersionThatCannotStartGivesThePreviousOneBack) {
    using NewVersion = TaskRun::NewVersion;
    const std::string notStarted = "update task failed at install: InstallerStart(\"the new version ";
    struct Case {
        const char* name;
        NewVersion behaviour;
        std::string report;  // after the program's path; empty: none
        std::string version; // of the program in place afterwards
        std::vector<std::string> folder;
    };
    const std::vector<Case> cases = {
        {"it ends at once",
         NewVersion::EndsAtOnce,
         " ended with status 127 before it showed its window; the previous version was put back\")",
         "1.0.1",
         {"tarvel-launcher"}},
        {"it cannot be started",
         NewVersion::CannotStart,
         " could not be started: the program was not found; the previous version was put back\")",
         "1.0.1",
         {"tarvel-launcher"}},
        // Still starting when the grace is over: the launcher ends as it did, the kept copy stays
        // for the new version to remove.
        {"it is slow to show its window",
         NewVersion::NeverShowsItsWindow,
         "",
         "1.0.2",
         {".tarvel-launcher.previous", "tarvel-launcher"}},
    };
    for (const Case& c : cases) {
        const Installed installed;
        TestServer server(signedFeed(nextRelease()));
        TaskRun task;
        installed.prepare(task);
        task.newVersion = c.behaviour;
        task.runAgainst(server);

        const std::string program = installed.program().string();
        if (c.report.empty()) {
            EXPECT_EQ(task.err.lines(), std::vector<std::string>{}) << c.name;
            EXPECT_EQ(task.events.lines(), newVersionEvents(program, {})) << c.name;
        } else {
            EXPECT_EQ(task.err.lines(), std::vector<std::string>{notStarted + program + c.report}) << c.name;
            EXPECT_EQ(task.events.lines(), std::vector<std::string>{"start " + program}) << c.name;
        }
        EXPECT_EQ(fileBytes(installed.program()), bytesOf(programBytes(c.version))) << c.name;
        EXPECT_EQ(std::filesystem::status(installed.program()).permissions(), std::filesystem::perms(0755));
        EXPECT_EQ(folderEntries(installed.folder()), c.folder) << c.name;
        EXPECT_EQ(folderEntries(task.temp()), std::vector<std::string>{}) << c.name;
    }
}

// Closing the window while the new version is being put in place and started: the application's
// end waits for the installation, which completes, rather than cutting it off midway.
TEST(LinuxUpdate, AnApplicationEndingDuringTheInstallationWaitsForIt) {
    const Installed installed;
    TestServer server(signedFeed(nextRelease()));
    useServer(server);
    net::HttpClient http;
    TaskRun task;
    installed.prepare(task);
    task.newVersion = TaskRun::NewVersion::NeverShowsItsWindow;
    task.startGrace = std::chrono::seconds(2);
    test::AsyncResult<bool> ended;
    task.spawn(http, updaterSettings({std::string(feedUrl)}), [done = ended.callback()] { done(true); });
    while (task.events.lines().empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    task.runExitCleanUp();
    EXPECT_EQ(task.events.lines(), newVersionEvents(installed.program().string(), {}));
    ended.get();
    EXPECT_EQ(fileBytes(installed.program()), bytesOf(programBytes("1.0.2")));
    EXPECT_EQ(folderEntries(task.temp()), std::vector<std::string>{});
}

// What a run that died left beside the program and in the temporary directory goes at the next
// start, as long as it is ours and no live run holds it; the rest stays.
TEST(LinuxUpdate, AtStartOnlyAbandonedLeftoversOfOurOwnAreRemoved) {
    const Installed installed;
    const test::TempDir outside;
    std::ofstream(outside.path() / "kept") << "not ours";
    TaskRun task;
    installed.prepare(task);
    std::filesystem::create_directories(task.temp());
    for (const char* name : {".tarvel-launcher.Ab12Cd", ".tarvel-launcher.Xy34Zw",
                             ".tarvel-launcher.previous", ".tarvel-launcher.Ab12C", ".tarvel.Ab12Cd"}) {
        std::ofstream(installed.folder() / name) << "left";
    }
    // A replacement being written by a live run holds its lock.
    const int held = ::open((installed.folder() / ".tarvel-launcher.Xy34Zw").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A link named as an update folder leads elsewhere: neither it nor what it leads to is ours.
    const std::filesystem::path link = task.temp() / "Tarvel-Launcher-1.0.2-updater-L1nk00";
    std::filesystem::create_directory_symlink(outside.path(), link);
    TestServer server(json::array({{{"path", "/latest.json"}, {"status", 204}}}));
    task.runAgainst(server);
    ::close(held);

    EXPECT_EQ(task.err.lines(), std::vector<std::string>{});
    EXPECT_EQ(folderEntries(installed.folder()),
              (std::vector<std::string>{".tarvel-launcher.Ab12C", ".tarvel-launcher.Xy34Zw",
                                        ".tarvel-launcher.previous", ".tarvel.Ab12Cd", "tarvel-launcher"}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(folderEntries(outside.path()), std::vector<std::string>{"kept"});
}

// Windows packages and archives that could write elsewhere, hold links, devices, several programs
// or none: refused after the verification, with the running program and its folder untouched.
TEST(LinuxUpdate, WindowsPackagesAndUnsafeArchivesAreRefusedWithNothingWritten) {
    // One installation serves all the cases, so the checks after the loop cover every refusal at
    // once: a single write by any case would show there.
    const Installed installed;
    // A real folder outside the installation, the target of the link and of the absolute path, so
    // that an escaping write would have somewhere to land.
    const test::TempDir outside;
    const std::string program = programBytes("1.0.2");
    const std::string atInstall = "update task failed at install: ";
    // Builds a case whose download succeeds and whose installation fails: the package is correctly
    // signed, "download finished" is the output, and the report follows the common prefix.
    const auto refused = [&](const char* name, const Bytes& package, std::string report) {
        return FailureCase{name, signedFeed(package), atInstall + report, "download finished", {}};
    };
    // The report quotes its message and escapes the quotes inside it, so the literal needs a
    // backslash and a quote in the text. For the entry lib the whole reads Archive("the archive
    // entry \"lib\" is a symbolic link").
    const std::string archive = "Archive(\"the archive entry \\\"";
    // In several cases a valid program comes first and the offending entry after it, as with lib,
    // null and "../tarvel-launcher". They pass only if the archive is read to its end before
    // anything is replaced. "tarvel-launcher" and "./tarvel-launcher" name the same place, so
    // together they count as two programs.
    const std::vector<FailureCase> cases = {
        refused("an NSIS installer", nsisPackage(),
                "InvalidFormat(\"the Linux program cannot be updated with an NSIS installer\")"),
        refused("an MSI package", msiPackage(),
                "InvalidFormat(\"the Linux program cannot be updated with an MSI package\")"),
        refused("a ZIP archive", zipPackage({{"tarvel-launcher", program}}),
                "InvalidFormat(\"the Linux program cannot be updated with a ZIP archive\")"),
        refused("a tar archive without gzip", tarPackage({{"tarvel-launcher", program}}, false),
                "InvalidFormat(\"invalid updater binary format\")"),
        refused("gzip-compressed text", Bytes{0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03},
                "Archive(\"failed to read the archive"),
        refused("the program as a symbolic link",
                tarPackage({{"tarvel-launcher", "/bin/sh", TarEntry::Type::SymbolicLink}}),
                archive + "tarvel-launcher\\\" is a symbolic link\")"),
        refused("a link beside the program",
                tarPackage({{"tarvel-launcher", program},
                            {"lib", encoding::pathToUtf8(outside.path()), TarEntry::Type::SymbolicLink}}),
                archive + "lib\\\" is a symbolic link\")"),
        refused("the program as a hard link",
                tarPackage({{"other", program}, {"tarvel-launcher", "other", TarEntry::Type::HardLink}}),
                archive + "tarvel-launcher\\\" is a hard link\")"),
        refused("a device", tarPackage({{"tarvel-launcher", program}, {"null", "", TarEntry::Type::Device}}),
                archive + "null\\\" is a device\")"),
        refused("a pipe", tarPackage({{"fifo", "", TarEntry::Type::Pipe}, {"tarvel-launcher", program}}),
                archive + "fifo\\\" is a pipe\")"),
        refused("an absolute path",
                tarPackage({{encoding::pathToUtf8(outside.path() / "tarvel-launcher"), program},
                            {"tarvel-launcher", program}}),
                archive + encoding::pathToUtf8(outside.path() / "tarvel-launcher") +
                    "\\\" would be written outside the folder\")"),
        refused("a \"..\" path", tarPackage({{"tarvel-launcher", program}, {"../tarvel-launcher", program}}),
                archive + "../tarvel-launcher\\\" would be written outside the folder\")"),
        refused("two programs", tarPackage({{"tarvel-launcher", program}, {"./tarvel-launcher", program}}),
                "Archive(\"the archive holds more than one tarvel-launcher\")"),
        refused(
            "no program at the top level",
            tarPackage(
                {{"bin", "", TarEntry::Type::Folder}, {"bin/tarvel-launcher", program}, {"README", "hello"}}),
            "Archive(\"the archive holds no tarvel-launcher at its top level\")"),
        refused("a script in the program's place",
                tarPackage({{"tarvel-launcher", "#!/bin/sh\necho 1.0.2\n"}}),
                "Archive(\"the archive's tarvel-launcher is not a program for this machine\")"),
    };
    const TestServer otherHost(json::array());
    // The last argument runs for each case's task, so all of them aim at the same installed
    // program.
    expectFailures(cases, otherHost, outside.path(), [&](TaskRun& task) { installed.prepare(task); });
    // A leftover temporary file beside the program would appear in this list, even if the program
    // itself were unchanged.
    EXPECT_EQ(folderEntries(installed.folder()), std::vector<std::string>{"tarvel-launcher"});
    EXPECT_EQ(fileBytes(installed.program()), bytesOf(programBytes("1.0.1")));
}

} // namespace
} // namespace launcher::update::testing
