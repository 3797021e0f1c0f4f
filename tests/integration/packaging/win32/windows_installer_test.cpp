// The Windows program and its NSIS installer, run for real under Wine.
#include "installed_files.hpp"
#include "support/win32/child_process.hpp"
#include "support/win32/test_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <windows.h>

namespace launcher {
namespace {

using test::TestFolder;
using namespace packaging_test;

// The subsystem field of a 64-bit program's PE header.
std::optional<WORD> subsystemOf(const std::filesystem::path& program) {
    std::ifstream in(program, std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    if (!in.read(reinterpret_cast<char*>(&dos), sizeof(dos)) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !in.seekg(dos.e_lfanew) || !in.read(reinterpret_cast<char*>(&nt), sizeof(nt)) ||
        nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        return std::nullopt;
    }
    return nt.OptionalHeader.Subsystem;
}

// What the program says on a machine without the WebView2 Runtime, as Wine is, before it ends
// with status 1. Its standard streams are text streams, whose lines end in CR LF. (Its message box
// cannot open here: the test prefix has no display, so the box returns at once.)
constexpr std::string_view noRuntimeOutput =
    "Для работы лаунчера нужна среда Microsoft Edge WebView2 Runtime. Установите её с сайта Microsoft и "
    "запустите лаунчер снова.\r\n";

// Whether the file holds the packaging step's marker naming `kind`.
bool isStampedAs(const std::filesystem::path& program, std::string_view kind) {
    return fileBytes(program).find("TARVEL_BUNDLE_TYPE=" + std::string(kind) + '\0') != std::string::npos;
}

// The installer's Start-menu entry for this user. (Through the environment: asking the shell for
// the known folder brings up Wine's desktop process, which waits for a display this prefix lacks.)
std::filesystem::path startMenuShortcut() {
    wchar_t roaming[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", roaming, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return std::filesystem::path(roaming) / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" /
           L"Тарвель.lnk";
}

TEST(WindowsProgram, TheTestBuildIsAGuiProgram) {
    EXPECT_EQ(subsystemOf(std::filesystem::absolute(LAUNCHER_TEST_PROGRAM)),
              WORD{IMAGE_SUBSYSTEM_WINDOWS_GUI});
}

// The release installer, silent, into a folder with a Cyrillic name; the installed program; the
// uninstaller, which leaves nothing of the installation behind.
TEST(WindowsInstaller, InstallsTheReleaseSilentlyAndUninstalls) {
    ASSERT_TRUE(std::filesystem::exists(LAUNCHER_INSTALLER))
        << LAUNCHER_INSTALLER << " is missing: build the windows-release preset first (make test does)";
    const TestFolder root;
    const auto folder = root.path() / L"Программы" / "Tarvel Launcher";
    const auto setup =
        test::runChild(std::filesystem::absolute(LAUNCHER_INSTALLER), u"/S /D=" + folder.u16string());
    ASSERT_TRUE(setup.has_value()) << setup.error();
    ASSERT_EQ(setup->exitCode, 0U) << setup->output;

    const auto installed = folder / "tarvel-launcher.exe";
    EXPECT_EQ(subsystemOf(installed), WORD{IMAGE_SUBSYSTEM_WINDOWS_GUI});
    EXPECT_TRUE(isStampedAs(installed, "nsis"));
    EXPECT_EQ(fileBytes(folder / "WebView2Loader.dll"), fileBytes(LAUNCHER_WEBVIEW2_LOADER_DLL));
    const auto shortcut = startMenuShortcut();
    EXPECT_TRUE(std::filesystem::exists(shortcut));
    // The entry in the system's list of programs: what Windows shows of it.
    EXPECT_EQ(uninstallValue(L"DisplayVersion"), L"1.0.1");
    EXPECT_EQ(uninstallValue(L"InstallLocation"), folder.wstring());
    EXPECT_EQ(uninstallValue(L"DisplayIcon"), (folder / "tarvel-launcher.exe").wstring());
    EXPECT_EQ(uninstallValue(L"Publisher"), L"Тарвель");
    EXPECT_EQ(uninstallValue(L"URLInfoAbout"), std::nullopt); // the maker set no web address
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        bytes += entry.file_size();
    }
    const auto size = uninstallNumber(L"EstimatedSize"); // in KiB
    ASSERT_TRUE(size.has_value());
    EXPECT_GE(*size, bytes / 1024);
    EXPECT_LE(*size, bytes / 1024 + 4);

    // The installed program finds the loader beside it and no runtime. It is a release: the test
    // variables that would load the stand-in runtime and silence the box mean nothing to it.
    const TestFolder standInLog;
    const auto logFile = standInLog.path() / "calls.jsonl";
    SetEnvironmentVariableW(L"LAUNCHER_TEST_WEBVIEW2_LOADER",
                            std::filesystem::path(WEBVIEW2_STANDIN_DLL).c_str());
    SetEnvironmentVariableW(L"TARVEL_WEBVIEW2_STANDIN_LOG", logFile.c_str());
    const auto run = test::runChild(installed, u"");
    SetEnvironmentVariableW(L"LAUNCHER_TEST_WEBVIEW2_LOADER", nullptr);
    SetEnvironmentVariableW(L"TARVEL_WEBVIEW2_STANDIN_LOG", nullptr);
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_EQ(run->exitCode, 1U);
    EXPECT_EQ(run->output, noRuntimeOutput);
    EXPECT_FALSE(std::filesystem::exists(logFile)) << "the release loaded the stand-in runtime";

    // As a player uninstalls: the uninstaller copies itself to the temporary folder and runs the
    // copy, which removes the program, the loader, its own original and the folder. The copy
    // inherits the output pipe, so the run below ends only when the copy has.
    const auto uninstall = test::runChild(folder / "uninstall.exe", u"/S");
    ASSERT_TRUE(uninstall.has_value()) << uninstall.error();
    EXPECT_EQ(uninstall->exitCode, 0U) << uninstall->output;
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(shortcut));
    EXPECT_EQ(uninstallValue(L"DisplayVersion"), std::nullopt);
}

} // namespace
} // namespace launcher
