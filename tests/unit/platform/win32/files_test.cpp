/*
 * Checks the Windows side of the known folders and the environment lookup, where text is UTF-16 in
 * the system and UTF-8 in the launcher. Expected folders come from the process's own environment,
 * read through the Win32 call directly, and ScopedVariable sets a variable for one round of a
 * loop.
 */
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "support/win32/test_folder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace launcher::platform {
namespace {

using test::ScopedVariable;

std::wstring variable(const wchar_t* name) {
    // With no buffer the call returns the size including the terminator; the second call returns
    // the length without it, so resize cuts it off. An unset variable gives 0 and an empty string.
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

TEST(KnownFolders, ApplicationDataFolderIsInTheLocalApplicationDataFolder) {
    // Wine's environment names the user's folder the known-folder call answers.
    const std::filesystem::path local = variable(L"LOCALAPPDATA");
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(applicationDataFolder("com.tarvel.launcher"), local / "com.tarvel.launcher");
    EXPECT_EQ(applicationDataFolder("Тарвель"), local / L"Тарвель");
    // Each would leave the folder, add a level, name a drive or is not valid UTF-8.
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "C:x", "\xff"}) {
        EXPECT_FALSE(applicationDataFolder(bad).has_value()) << bad;
    }
}

TEST(KnownFolders, TemporaryDirectoryFollowsTmp) {
    // A trailing backslash is dropped, except for a drive's root: "D:" alone would mean the
    // current folder on that drive.
    const std::vector<std::pair<std::u16string, std::wstring>> cases = {
        {u"C:\\Temp\\тест tarvel", L"C:\\Temp\\тест tarvel"},
        {u"C:\\Temp\\тест tarvel\\", L"C:\\Temp\\тест tarvel"},
        {u"D:\\", L"D:\\"},
    };
    for (const auto& [tmp, expected] : cases) {
        const ScopedVariable set(u"TMP", tmp);
        EXPECT_EQ(temporaryDirectory(), std::filesystem::path(expected));
    }
}

TEST(Environment, AnswersValidUnicodeOnly) {
    // Longer than the first buffer the lookup tries.
    const std::u16string longValue(1000, u'ж');
    std::string longUtf8;
    for (int i = 0; i < 1000; ++i) {
        longUtf8 += "ж";
    }
    // An empty variable answers an empty string, not std::nullopt. A lone surrogate such as 0xd800
    // has no UTF-8 form, so it answers like an unset one.
    const std::vector<std::pair<std::optional<std::u16string>, std::optional<std::string>>> cases = {
        {u"C:\\Windows Ж 😀", "C:\\Windows Ж 😀"},
        {longValue, longUtf8},
        {u"", ""},
        {u"a\xd800", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        const ScopedVariable set(u"TARVEL_TEST_VALUE", value);
        EXPECT_EQ(environmentVariable("TARVEL_TEST_VALUE"), expected);
    }
    EXPECT_EQ(environmentVariable("SYSTEMROOT"), "C:\\windows");
}

} // namespace
} // namespace launcher::platform
