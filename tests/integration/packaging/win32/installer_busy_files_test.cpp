// The installer and the uninstaller over a launcher that is still ending: they wait for its files,
// bounded, and then leave everything as it was rather than half of it.
#include "installed_files.hpp"
#include "support/win32/child_process.hpp"
#include "support/win32/test_folder.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace launcher {
namespace {

using namespace packaging_test;
using namespace std::chrono_literals;

// A file opened for reading without write sharing, as a running program's file is held, until
// released: by the destructor, or after a delay by a thread of its own. Wine enforces share modes
// between Windows processes (its server keeps them), so the installer cannot write the file
// meanwhile, as on Windows.
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& file)
        : m_handle(
              CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldFile() {
        if (m_releaser.joinable()) {
            m_releaser.join();
        }
        release();
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return m_handle != INVALID_HANDLE_VALUE; }
    void releaseAfter(std::chrono::milliseconds delay) {
        m_releaser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            release();
        });
    }

private:
    void release() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
    }

    HANDLE m_handle;
    std::thread m_releaser;
};

// An installation of the release whose program is an older one: other bytes (the test build's).
struct OldInstallation {
    test::TestFolder root;
    std::filesystem::path folder = root.path() / L"Тарвель";
    std::string releaseProgram;

    std::filesystem::path program() const { return folder / "tarvel-launcher.exe"; }
    std::filesystem::path loader() const { return folder / "WebView2Loader.dll"; }

    testing::AssertionResult install() {
        const auto setup = runInstaller(u"/S");
        if (!setup || setup->exitCode != 0) {
            return testing::AssertionFailure() << "install: " << (setup ? setup->output : setup.error());
        }
        releaseProgram = fileBytes(program());
        std::filesystem::copy_file(std::filesystem::absolute(LAUNCHER_TEST_PROGRAM), program(),
                                   std::filesystem::copy_options::overwrite_existing);
        return testing::AssertionSuccess();
    }
    std::expected<test::ChildRun, std::string> runInstaller(std::u16string options) const {
        return test::runChild(std::filesystem::absolute(LAUNCHER_INSTALLER),
                              options + u" /D=" + folder.u16string());
    }
    // In place (`_?=`), so that the run's status is the uninstaller's own.
    std::expected<test::ChildRun, std::string> runUninstallerInPlace() const {
        return test::runChild(folder / "uninstall.exe", u"/S _?=" + folder.u16string());
    }
    ~OldInstallation() { (void)test::runChild(folder / "uninstall.exe", u"/S"); }
};

// As the launcher's hand-over starts it (silent here: the test prefix has no display), while the
// old program's file is held for two seconds more: the update waits and then replaces it.
TEST(InstallerBusyFiles, AnUpdateWaitsForTheOldProgramToLetGoOfItsFile) {
    OldInstallation installation;
    ASSERT_TRUE(installation.install());
    const std::string loader = fileBytes(installation.loader());
    HeldFile held(installation.program());
    ASSERT_TRUE(held.held());
    held.releaseAfter(2s);
    const auto update = installation.runInstaller(u"/S /UPDATE");
    ASSERT_TRUE(update.has_value()) << update.error();
    EXPECT_EQ(update->exitCode, 0U) << update->output;
    EXPECT_EQ(fileBytes(installation.program()), installation.releaseProgram);
    EXPECT_EQ(fileBytes(installation.loader()), loader);
    EXPECT_FALSE(std::filesystem::exists(installation.folder / "tarvel-launcher.exe.new"));
}

// Held past the 30 s bound: the message, answered Cancel (a silent run's answer), and the old
// program, the loader and the entry stay as they were. The same for the uninstaller.
TEST(InstallerBusyFiles, FilesHeldPastTheBoundAreLeftAsTheyWere) {
    OldInstallation installation;
    ASSERT_TRUE(installation.install());
    const std::string oldProgram = fileBytes(installation.program());
    const std::string loader = fileBytes(installation.loader());
    {
        HeldFile held(installation.loader());
        ASSERT_TRUE(held.held());
        const auto update = installation.runInstaller(u"/S /UPDATE");
        ASSERT_TRUE(update.has_value()) << update.error();
        EXPECT_EQ(update->exitCode, 2U) << update->output;
        EXPECT_EQ(fileBytes(installation.program()), oldProgram);
        EXPECT_EQ(fileBytes(installation.loader()), loader);

        const auto uninstall = installation.runUninstallerInPlace();
        ASSERT_TRUE(uninstall.has_value()) << uninstall.error();
        EXPECT_EQ(uninstall->exitCode, 2U) << uninstall->output;
        EXPECT_EQ(fileBytes(installation.program()), oldProgram);
        EXPECT_EQ(fileBytes(installation.loader()), loader);
        EXPECT_TRUE(uninstallValue(L"DisplayVersion").has_value());
    }
    // Let go within the bound: the uninstaller removes everything.
    HeldFile held(installation.program());
    ASSERT_TRUE(held.held());
    held.releaseAfter(2s);
    const auto uninstall = installation.runUninstallerInPlace();
    ASSERT_TRUE(uninstall.has_value()) << uninstall.error();
    EXPECT_EQ(uninstall->exitCode, 0U) << uninstall->output;
    EXPECT_FALSE(std::filesystem::exists(installation.program()));
    EXPECT_FALSE(std::filesystem::exists(installation.loader()));
    EXPECT_EQ(uninstallValue(L"DisplayVersion"), std::nullopt);
}

} // namespace
} // namespace launcher
