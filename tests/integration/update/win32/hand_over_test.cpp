// The update hand-over for real under Wine: the driver program prepares the installer in the user's
// temporary directory, starts it through the shell and exits. The installer and msiexec are
// copies of the recording stand-in.
#include "support/win32/child_process.hpp"
#include "support/win32/test_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace launcher {
namespace {

using test::ScopedVariable;
using test::TestFolder;

std::u16string wide(const std::filesystem::path& path) {
    return path.u16string();
}

class HandOver : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_systemRoot / "System32"); }

    // Runs the driver with `arguments` on `package` and a temporary directory of its own (an
    // installer started earlier may still be running from the last one); answers its run and the
    // one folder it made there.
    std::pair<test::ChildRun, std::filesystem::path> handOver(const std::vector<std::uint8_t>& package,
                                                              std::u16string_view arguments) {
        const auto temp = m_root.path() / ("temp " + std::to_string(m_runs++));
        std::filesystem::create_directories(temp);
        const auto packageFile = temp / "package";
        std::ofstream(packageFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(package.data()),
                   static_cast<std::streamsize>(package.size()));
        const ScopedVariable packageVariable(u"TARVEL_TEST_PACKAGE", wide(packageFile));
        const ScopedVariable tmp(u"TMP", wide(temp));
        const ScopedVariable systemRoot(u"TARVEL_TEST_SYSTEMROOT", wide(m_systemRoot));

        auto run = test::runChild(std::filesystem::absolute(HAND_OVER_DRIVER), arguments);
        EXPECT_TRUE(run.has_value()) << run.error();
        if (run) {
            std::erase(run->output, '\r'); // standard output is a text stream
        }
        std::vector<std::filesystem::path> folders;
        for (const auto& entry : std::filesystem::directory_iterator(temp)) {
            if (entry.is_directory()) {
                folders.push_back(entry.path());
            }
        }
        EXPECT_EQ(folders.size(), 1U);
        return {run.value_or(test::ChildRun{}), folders.empty() ? std::filesystem::path() : folders.front()};
    }

    static std::vector<std::uint8_t> standInBytes() {
        std::ifstream in(test::recordingProgram(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TestFolder m_root;
    int m_runs = 0;
    std::filesystem::path m_systemRoot = m_root.path() / "Windows";
};

TEST_F(HandOver, StartsTheNsisInstallerWithTheLauncherArgumentsAndExits) {
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"-a -b", "/P /R /UPDATE /ARGS -a -b"},
        {u"", "/P /R /UPDATE /ARGS"},
    };
    for (const auto& [arguments, tail] : cases) {
        SCOPED_TRACE(tail);

        // An installer is an executable: the stand-in's own bytes make an NSIS package.
        const auto [run, folder] = handOver(standInBytes(), arguments);
        EXPECT_EQ(run.exitCode, 0U) << run.output;
        EXPECT_EQ(run.output, "before exit\n");
        EXPECT_TRUE(folder.filename().wstring().starts_with(L"Tarvel-Launcher-1.0.2-updater-")) << folder;

        const auto recording = test::awaitRecording(folder / "Tarvel-Launcher-1.0.2-installer.exe");
        ASSERT_TRUE(recording.has_value());
        EXPECT_EQ(recording->tail, tail);
        EXPECT_EQ(recording->show, "5");
        // No working folder is given, so the installer starts in the launcher's.
        EXPECT_EQ(recording->cwd, test::utf8(std::filesystem::current_path()));
    }
}

TEST_F(HandOver, StartsMsiexecFromSystemRootWithThePackage) {
    const auto msiexec = m_systemRoot / "System32" / "msiexec.exe";
    std::filesystem::copy_file(test::recordingProgram(), msiexec);
    const std::vector<std::uint8_t> msi = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x00, 0x01};

    // The arguments come from the wide command line: the Cyrillic one arrives intact.
    const auto [run, folder] = handOver(msi, uR"("a b" "--name=x y" "" сервер)");
    EXPECT_EQ(run.exitCode, 0U) << run.output;
    EXPECT_EQ(run.output, "before exit\n");

    const auto recording = test::awaitRecording(msiexec);
    ASSERT_TRUE(recording.has_value());
    const std::string package = test::utf8(folder / "Tarvel-Launcher-1.0.2-installer.msi");
    // The folder's name has a blank, so the package path is quoted to reach msiexec whole.
    EXPECT_EQ(
        recording->tail,
        "/i \"" + package +
            R"(" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="""a b"" --name=""x y"" """" сервер")");
    ASSERT_GE(recording->args.size(), 2U);
    EXPECT_EQ(recording->args[1], package);
    EXPECT_EQ(recording->show, "5");
}

TEST_F(HandOver, AFailedStartKeepsTheLauncherRunning) {
    // A damaged installer: the stand-in's headers without the sections they describe.
    std::vector<std::uint8_t> damaged = standInBytes();
    damaged.resize(1024);
    const struct {
        const char* what;
        std::vector<std::uint8_t> package;
        const char* installer; // stays in the update folder
        const char* reason;    // what the report says of the program it started
    } cases[] = {
        {"an MSI package without msiexec under SYSTEMROOT",
         {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1},
         "Tarvel-Launcher-1.0.2-installer.msi",
         "msiexec.exe: the program was not found"},
        {"an installer that is there but does not start", damaged, "Tarvel-Launcher-1.0.2-installer.exe",
         "Tarvel-Launcher-1.0.2-installer.exe: the system could not start it"},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.what);
        const auto [run, folder] = handOver(failing.package, u"");
        EXPECT_EQ(run.exitCode, 3U);
        EXPECT_NE(run.output.find("before exit\nthe hand-over returned: failed to start the installer"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(failing.reason), std::string::npos) << run.output;
        EXPECT_TRUE(std::filesystem::exists(folder / failing.installer));
    }
}

} // namespace
} // namespace launcher
