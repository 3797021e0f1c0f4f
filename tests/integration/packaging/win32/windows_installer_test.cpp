// The Windows program and its NSIS installer, run for real under Wine.
#include "support/win32/child_process.hpp"
#include "support/win32/test_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <windows.h>

namespace launcher {
namespace {

using test::TestFolder;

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

// What the program says when started with nothing to connect to: the start-up update check fails
// (the feed's host is a reserved name no one answers), then the statement that it has no window.
// Its standard streams are text streams, whose lines end in CR LF.
std::string outputFor(std::string_view bundleType) {
    return "update task failed at check: Http(\"error sending request for url "
           "(https://launcher.tarvel.invalid/latest.json): Could not resolve host: launcher.tarvel.invalid\")\r\n"
           "Tarvel-Launcher 1.0.1 (" +
           std::string(bundleType) +
           "): эта сборка для Windows не может открыть окно — в ней нет веб-просмотра WebView2.\r\n";
}

std::optional<std::wstring> uninstallValue(const wchar_t* name) {
    wchar_t value[1024];
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER,
                     L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.tarvel.launcher", name,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

TEST(WindowsProgram, IsAGuiProgramThatStatesItHasNoWebView) {
    const auto program = std::filesystem::absolute(LAUNCHER_PROGRAM);
    EXPECT_EQ(subsystemOf(program), WORD{IMAGE_SUBSYSTEM_WINDOWS_GUI});
    const auto run = test::runChild(program, u"");
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_EQ(run->exitCode, 1U);
    EXPECT_EQ(run->output, outputFor("unknown"));
}

TEST(WindowsInstaller, InstallsSilentlyAndUninstalls) {
    const TestFolder root;
    const auto folder = root.path() / L"Программы" / "Tarvel Launcher";
    const auto setup =
        test::runChild(std::filesystem::absolute(LAUNCHER_INSTALLER), u"/S /D=" + folder.u16string());
    ASSERT_TRUE(setup.has_value()) << setup.error();
    ASSERT_EQ(setup->exitCode, 0U) << setup->output;

    // The installed program is the stamped copy.
    const auto installed = folder / "tarvel-launcher.exe";
    EXPECT_EQ(subsystemOf(installed), WORD{IMAGE_SUBSYSTEM_WINDOWS_GUI});
    const auto run = test::runChild(installed, u"");
    ASSERT_TRUE(run.has_value()) << run.error();
    EXPECT_EQ(run->output, outputFor("nsis"));
    EXPECT_EQ(uninstallValue(L"DisplayVersion"), L"1.0.1");
    EXPECT_EQ(uninstallValue(L"InstallLocation"), folder.wstring());

    // "_?=" keeps the uninstaller in place, so that it runs in this process's sight.
    const auto uninstall = test::runChild(folder / "uninstall.exe", u"/S _?=" + folder.u16string());
    ASSERT_TRUE(uninstall.has_value()) << uninstall.error();
    EXPECT_EQ(uninstall->exitCode, 0U) << uninstall->output;
    EXPECT_FALSE(std::filesystem::exists(installed));
    EXPECT_EQ(uninstallValue(L"DisplayVersion"), std::nullopt);
}

} // namespace
} // namespace launcher
