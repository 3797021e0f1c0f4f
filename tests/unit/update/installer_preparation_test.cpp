/*
 * Follows a downloaded package from its file on disk to the start of its installer.
 * prepareInstaller recognises the package kind and gives the file its installer name,
 * installerLaunch turns that into a command, and handOver runs the callback before exit, the start
 * and the exit; installPackage does all of it. The fixture supplies a temporary folder and one
 * event list that the fake starter and both callbacks write to, so the tests can check the order
 * of the steps. No process is started and the test does not exit, because the fakes just record.
 */
#include "encoding/utf16.hpp"
#include "package_on_disk.hpp"
#include "temp_folder.hpp"
#include "update/hand_over.hpp"
#include "update/installer_preparation.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>

namespace launcher::update {
namespace {

// The content alone has to identify the kind: packageOnDisk gets these bytes and no hint of what
// they are.
std::vector<std::uint8_t> nsisPackage() {
    return {'M', 'Z', 0x90, 0x00, 0x03, 0x00};
}
std::vector<std::uint8_t> msiPackage() {
    return {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x00, 0x01};
}

// Stream buffer iterators take the bytes as they are, without skipping white space. A file that
// cannot be opened reads as empty.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Package kinds other than ZIP never reach the extractor.
class NoArchives final : public ArchiveExtractor {
public:
    std::expected<void, UpdaterError> extractAll(const std::filesystem::path&,
                                                 const std::filesystem::path&) override {
        // Marks the test as failed without stopping it, so an error is returned as well and the
        // caller has a result to go on with.
        ADD_FAILURE() << "no archive expected";
        return std::unexpected(UpdaterError{UpdaterErrorKind::Archive, "unexpected"});
    }
};

// Stands in for the platform's shell start and records what the hand-over asked for.
class RecordingStarter final : public platform::ProcessStarter {
public:
    // Without a `failure` each start succeeds. `events` is held by reference and has to outlive
    // the starter.
    explicit RecordingStarter(std::vector<std::string>& events,
                              std::optional<platform::StartError> failure = std::nullopt)
        : m_events(events), m_failure(failure) {}

    std::expected<void, platform::StartError>
    shellExecute(const platform::ShellExecuteRequest& request) override {
        const auto text = [](const std::u16string& value) {
            return encoding::utf16ToUtf8(value).value_or("?");
        };
        // Recorded before the failure is returned, so a start that fails still leaves its event.
        m_events.push_back(text(request.verb) + " " + text(request.file) + " | " + text(request.parameters) +
                           " | dir=" + text(request.directory) +
                           " show=" + std::to_string(static_cast<int>(request.show)));
        if (m_failure) {
            return std::unexpected(*m_failure);
        }
        return {};
    }

private:
    std::vector<std::string>& m_events;
    std::optional<platform::StartError> m_failure;
};

class Installation : public testing::Test {
protected:
    // The first process argument is the launcher's own path. The braces in the middle are the
    // installer arguments, empty here.
    InstallRequest request(std::vector<std::string> processArgs = {"/opt/tarvel/launcher"}) const {
        return {"Tarvel-Launcher",         "1.0.2", InstallMode::Passive, {}, std::move(processArgs),
                std::string("C:\\Windows")};
    }

    // Makes a new update folder under `m_temp` on each call, with the package file in it.
    DownloadedPackage downloaded(std::span<const std::uint8_t> bytes) const {
        return test::packageOnDisk(m_temp.path(), bytes);
    }

    // The callbacks capture the fixture and the result refers to `starter`, so both have to live
    // as long as it is used. The exit callback returns, which lets a test go on after a successful
    // hand-over.
    HandOverServices services(platform::ProcessStarter& starter) {
        return {starter, [this] { m_events.push_back("before exit"); },
                [this](int status) { m_events.push_back("exit " + std::to_string(status)); }};
    }

    test::TempFolder m_temp;
    NoArchives m_noArchives;
    // Shared by the starter and the callbacks; its order is the order of the hand-over's steps.
    std::vector<std::string> m_events;
};

TEST_F(Installation, WritesTheInstallerIntoANewFolderNamedAfterTheRelease) {
    const struct {
        std::vector<std::uint8_t> package;
        InstallerKind kind;
        const char* fileName;
    } cases[] = {
        {nsisPackage(), InstallerKind::Nsis, "Tarvel-Launcher-1.0.2-installer.exe"},
        {msiPackage(), InstallerKind::Msi, "Tarvel-Launcher-1.0.2-installer.msi"},
    };
    const std::regex folderName("Tarvel-Launcher-1\\.0\\.2-updater-[A-Za-z0-9]{6}");
    // Both packages have the same name and version, so two entries at the end prove that the six
    // random characters kept the folders apart.
    std::set<std::filesystem::path> folders;
    for (const auto& c : cases) {
        const auto prepared = prepareInstaller(downloaded(c.package), request(), m_noArchives);
        ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
        EXPECT_EQ(prepared->kind, c.kind);
        EXPECT_EQ(prepared->folder.parent_path(), m_temp.path());
        EXPECT_TRUE(std::regex_match(prepared->folder.filename().string(), folderName)) << prepared->folder;
        EXPECT_EQ(prepared->installer, prepared->folder / c.fileName);
        EXPECT_EQ(readBytes(prepared->installer), c.package);
        // Exactly one entry means that the download's former name is gone and nothing else was
        // left beside the installer.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prepared->folder),
                                std::filesystem::directory_iterator()),
                  1);
        folders.insert(prepared->folder);
    }
    EXPECT_EQ(folders.size(), 2U);
}

// The downloaded file is what the installer start gets: renamed in its folder, never copied. A
// second name for the file, made before, still names the installer after: what is written through
// it shows in the installer.
TEST_F(Installation, TheInstallerIsTheDownloadedFileItself) {
    for (const auto& package : {nsisPackage(), msiPackage()}) {
        const DownloadedPackage download = downloaded(package);
        const std::filesystem::path otherName = m_temp.path() / "other name";
        std::filesystem::create_hard_link(download.file, otherName);
        const auto prepared = prepareInstaller(download, request(), m_noArchives);
        ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
        EXPECT_FALSE(std::filesystem::exists(download.file));
        // Opening for reading and writing keeps the content, where writing alone would empty the
        // file. The temporary stream closes at the end of the statement, so the byte is on disk
        // before it is read back.
        std::fstream(otherName, std::ios::binary | std::ios::in | std::ios::out).seekp(2).put('!');
        std::vector<std::uint8_t> expected = package;
        expected[2] = '!';
        EXPECT_EQ(readBytes(prepared->installer), expected) << prepared->installer;
        // The next package needs this name again, and create_hard_link throws when it is taken.
        std::filesystem::remove(otherName);
    }
}

TEST_F(Installation, AnUnrecognisedPackageLeavesNothing) {
    // One byte of a known start is not enough, and neither is an empty file.
    for (const auto& package : {std::vector<std::uint8_t>{'M'}, std::vector<std::uint8_t>{}}) {
        const auto prepared = prepareInstaller(downloaded(package), request(), m_noArchives);
        ASSERT_FALSE(prepared.has_value());
        EXPECT_EQ(prepared.error().message, "invalid updater binary format");
    }
    // The update folder was made by the download, before prepareInstaller ran, yet it has to be
    // gone along with the file.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.path()));
}

TEST_F(Installation, AMissingTemporaryDirectoryIsAnIoError) {
    // The parent folder does not exist, and createUpdaterFolder is expected to fail instead of
    // creating it.
    const auto folder = createUpdaterFolder(m_temp.path() / "gone", "Tarvel-Launcher", "1.0.2");
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error().kind, UpdaterErrorKind::Io);
}

TEST_F(Installation, HandsOverToTheNsisInstallerWithTheLauncherArguments) {
    RecordingStarter starter(m_events);
    auto handOverServices = services(starter);
    const InstallRequest req = request({"/opt/tarvel/launcher", "-a", "-b"});
    ASSERT_TRUE(installPackage(downloaded(nsisPackage()), req, m_noArchives, handOverServices).has_value());
    // Stops the test when events are missing, since the lines below index the list.
    ASSERT_EQ(m_events.size(), 3U);
    EXPECT_EQ(m_events[0], "before exit");
    EXPECT_TRUE(m_events[1].starts_with("open " + m_temp.path().string())) << m_events[1];
    // The platform's own separator: a backslash on Windows, a slash elsewhere.
    const std::string separator = std::filesystem::path{"/"}.make_preferred().string();
    // From {"/opt/tarvel/launcher", "-a", "-b"} only "-a -b" follows /ARGS: the launcher's path is
    // dropped. The directory is empty and the last number is the show value the starter received.
    EXPECT_TRUE(m_events[1].ends_with(
        separator + "Tarvel-Launcher-1.0.2-installer.exe | /P /R /UPDATE /ARGS -a -b | dir= show=5"))
        << m_events[1];
    EXPECT_EQ(m_events[2], "exit 0");
}

TEST_F(Installation, StartsMsiexecFromSystemRootForAnMsiPackage) {
    const auto prepared = prepareInstaller(downloaded(msiPackage()), request(), m_noArchives);
    ASSERT_TRUE(prepared.has_value());
    const InstallerLaunch launch = installerLaunch(*prepared, request());
    EXPECT_EQ(launch.file, "C:\\Windows\\System32\\msiexec.exe");
    // The request holds nothing but the launcher's path, so LAUNCHAPPARGS is present with an empty
    // value.
    EXPECT_EQ(launch.parameters, "/i " + prepared->installer.string() +
                                     " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");

    // Without a system root the bare program name is used, which leaves finding it to the system.
    InstallRequest withoutRoot = request();
    withoutRoot.systemRoot.reset();
    EXPECT_EQ(installerLaunch(*prepared, withoutRoot).file, "msiexec.exe");
}

TEST_F(Installation, AFailedStartIsReportedAndTheLauncherKeepsRunning) {
    RecordingStarter starter(m_events, platform::StartError::NotFound);
    auto handOverServices = services(starter);
    const auto result = installPackage(downloaded(nsisPackage()), request(), m_noArchives, handOverServices);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, UpdaterErrorKind::InstallerStart);
    EXPECT_NE(result.error().message.find("Tarvel-Launcher-1.0.2-installer.exe"), std::string::npos);
    EXPECT_NE(result.error().message.find("the program was not found"), std::string::npos);
    // "before exit" and the attempted start, but no "exit": the callback has already run by the
    // time the start fails, and the launcher goes on.
    ASSERT_EQ(m_events.size(), 2U);
    EXPECT_EQ(m_events[0], "before exit");
}

TEST_F(Installation, AVanishedInstallerStopsBeforeTheExitCleanUp) {
    const auto prepared = prepareInstaller(downloaded(nsisPackage()), request(), m_noArchives);
    ASSERT_TRUE(prepared.has_value());
    // Taken away between preparation and hand-over. Unlike a failed start, this has to be noticed
    // before the callback runs, so the event list stays empty.
    std::filesystem::remove(prepared->installer);
    RecordingStarter starter(m_events);
    auto handOverServices = services(starter);
    const auto result =
        handOver(prepared->installer, installerLaunch(*prepared, request()), handOverServices);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, UpdaterErrorKind::InstallerStart);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(Installation, TheRequestComesFromTheOffer) {
    AvailableUpdate update;
    update.appName = "Tarvel-Launcher";
    update.version = "1.0.2";
    update.settings.installMode = InstallMode::Quiet;
    update.settings.installerArgs = {"/X"};
    update.processArgs = {"launcher", "-a"};
    // The system root is the one value passed in by the caller; the rest is copied from the offer
    // and its settings.
    const InstallRequest req = installRequestFor(update, std::string("C:\\Windows"));
    EXPECT_EQ(req.appName, "Tarvel-Launcher");
    EXPECT_EQ(req.version, "1.0.2");
    EXPECT_EQ(req.mode, InstallMode::Quiet);
    EXPECT_EQ(req.installerArgs, std::vector<std::string>{"/X"});
    EXPECT_EQ(req.processArgs, (std::vector<std::string>{"launcher", "-a"}));
    EXPECT_EQ(req.systemRoot, "C:\\Windows");
}

} // namespace
} // namespace launcher::update
