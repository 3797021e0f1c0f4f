/*
 * Checks by table how a file name is joined to a Windows folder and how the folder is taken back
 * from the result. Paths are handled as text, so either slash, variables and Cyrillic names pass
 * through unchanged.
 */
#include "commands/windows_path.hpp"

#include <gtest/gtest.h>

namespace launcher::commands {
namespace {

struct PathCase {
    std::u16string folder;
    std::u16string file;          // folder joined with updater.exe
    std::u16string workingFolder; // the file's folder
};

TEST(WindowsPath, JoinsAndTakesTheFolderByWindowsRules) {
    // "C:" gets no separator, since one would turn the drive's current folder into its root. Going
    // back, repeated separators are dropped, but a root such as "C:\" keeps its own.
    const std::vector<PathCase> cases = {
        {u"C:\\RAGEMP", u"C:\\RAGEMP\\updater.exe", u"C:\\RAGEMP"},
        {u"C:\\RAGEMP\\", u"C:\\RAGEMP\\updater.exe", u"C:\\RAGEMP"},
        {u"C:/RAGEMP/", u"C:/RAGEMP/updater.exe", u"C:/RAGEMP"},
        {u"C:\\RAGEMP\\\\", u"C:\\RAGEMP\\\\updater.exe", u"C:\\RAGEMP"},
        {u"", u"updater.exe", u""},
        {u"C:", u"C:updater.exe", u"C:"},
        {u"C:\\", u"C:\\updater.exe", u"C:\\"},
        {u"d:/", u"d:/updater.exe", u"d:/"},
        {u"\\", u"\\updater.exe", u"\\"},
        {u"\\\\server\\share", u"\\\\server\\share\\updater.exe", u"\\\\server\\share"},
        {u"%TEMP%\\RAGEMP", u"%TEMP%\\RAGEMP\\updater.exe", u"%TEMP%\\RAGEMP"},
        {u"D:\\Игры\\RAGE MP", u"D:\\Игры\\RAGE MP\\updater.exe", u"D:\\Игры\\RAGE MP"},
        {u"RAGEMP", u"RAGEMP\\updater.exe", u"RAGEMP"},
        {u"1:", u"1:\\updater.exe", u"1:"}, // not a drive letter
    };
    for (const auto& [folder, file, workingFolder] : cases) {
        SCOPED_TRACE(std::string(folder.begin(), folder.end()));
        EXPECT_EQ(joinWindowsPath(folder, u"updater.exe"), file);
        // Fed from the table rather than from the join, so one failing does not fail the other.
        EXPECT_EQ(windowsParentFolder(file), workingFolder);
    }
}

} // namespace
} // namespace launcher::commands
