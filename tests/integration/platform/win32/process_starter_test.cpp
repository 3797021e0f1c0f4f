// ShellExecuteW under Wine, starting the recording stand-in program built with the launcher.
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "support/win32/test_folder.hpp"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <windows.h>

namespace launcher::platform {
namespace {

using test::Recording;
using test::TestFolder;

// Requests hold UTF-16 strings, so a Cyrillic path reaches the shell without passing through a
// code page.
std::u16string text(const std::filesystem::path& path) {
    return path.u16string();
}

TEST(Win32ProcessStarter, StartsTheProgramWithItsParametersFolderAndShowMode) {
    const TestFolder root;
    const auto folder = root.path() / L"Игры" / L"RAGE MP";
    std::filesystem::create_directories(folder);
    struct Case {
        std::u16string verb;
        std::u16string parameters;
        std::filesystem::path directory;
        ShowMode show;
        std::string tail;
        std::vector<std::string> args;
    };
    // The tail is the command line behind the program's name, expected character for character;
    // args is the same text once parsed. LAUNCHAPPARGS="" therefore keeps its quotes in the tail
    // but arrives as the argument LAUNCHAPPARGS= with nothing after it.
    const std::vector<Case> cases = {
        {u"runas", u"", folder, ShowMode::Normal, "", {}},
        {u"open",
         u"/P /R \"/D=C:\\Program Files\\x\" сервер",
         folder,
         ShowMode::Show,
         "/P /R \"/D=C:\\Program Files\\x\" сервер",
         {"/P", "/R", "/D=C:\\Program Files\\x", "сервер"}},
        {u"", u"LAUNCHAPPARGS=\"\"", root.path(), ShowMode::Show, "LAUNCHAPPARGS=\"\"", {"LAUNCHAPPARGS="}},
    };
    const auto starter = makeSystemProcessStarter();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Each case runs a copy under its own name, because a recording is looked up by the
        // program's path; with a shared name one case could read another's.
        const auto program = folder / ("program-" + std::to_string(i) + ".exe");
        std::filesystem::copy_file(test::recordingProgram(), program);

        ASSERT_TRUE(starter->shellExecute({c.verb, text(program), c.parameters, text(c.directory), c.show}));

        const auto recording = test::awaitRecording(program);
        ASSERT_TRUE(recording.has_value());
        EXPECT_EQ(recording->tail, c.tail);
        EXPECT_EQ(recording->args, c.args);
        EXPECT_EQ(recording->cwd, test::utf8(c.directory));
        // The program reports its show mode as a number, so the values of ShowMode have to match
        // what Windows hands to a started program.
        EXPECT_EQ(recording->show, std::to_string(static_cast<int>(c.show)));
    }
}

// The shell gives a program the launcher's own environment: what the launcher set for its web view
// is taken out of it for the start (the user's own value back, or none), then put back.
TEST(Win32ProcessStarter, StartedProgramsGetTheUsersEnvironment) {
    // Must come before setLauncherVariable, which has to find the user's value in place in order
    // to give it back later.
    SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"FF102030"); // the user's
    SetEnvironmentVariableW(L"TARVEL_TEST_OURS", nullptr);
    ASSERT_TRUE(setLauncherVariable("WEBVIEW2_DEFAULT_BACKGROUND_COLOR", "0", UserValue::Replaced));
    // The variable was just removed, so Kept has nothing to keep and sets ours; the started
    // program must then see none.
    ASSERT_TRUE(setLauncherVariable("TARVEL_TEST_OURS", "ours", UserValue::Kept));
    const TestFolder root;
    const auto program = root.path() / "updater.exe";
    std::filesystem::copy_file(test::recordingProgram(), program);

    ASSERT_TRUE(makeSystemProcessStarter()->shellExecute(
        {u"runas", text(program), u"", text(root.path()), ShowMode::Normal}));

    const auto recording = test::awaitRecording(program);
    ASSERT_TRUE(recording.has_value());
    std::vector<std::string> seen;
    // Only these two variables are compared, since the rest of the environment depends on the
    // machine.
    std::ranges::copy_if(recording->environment, std::back_inserter(seen), [](const std::string& entry) {
        return entry.starts_with("WEBVIEW2_DEFAULT_BACKGROUND_COLOR=") ||
               entry.starts_with("TARVEL_TEST_OURS=");
    });
    // One entry proves two things: the user's colour is back in place of "0", and TARVEL_TEST_OURS
    // is absent rather than empty.
    EXPECT_EQ(seen, std::vector<std::string>{"WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FF102030"});
    // The start changes this process's own environment for a moment, so the launcher's values are
    // checked again afterwards.
    EXPECT_EQ(environmentVariable("WEBVIEW2_DEFAULT_BACKGROUND_COLOR"), "0");
    EXPECT_EQ(environmentVariable("TARVEL_TEST_OURS"), "ours");
}

TEST(Win32ProcessStarter, ReportsWhatCannotBeStarted) {
    const TestFolder root;
    // A document of a kind nothing is registered for.
    const auto document = root.path() / "notes.tarvel-unknown";
    // The temporary stream closes at the end of the statement, so the document is complete and not
    // held open when the shell is asked to open it.
    std::ofstream(document) << "notes\n";
    // The document exists, unlike the files of the first two cases, so its failure must be told
    // apart as Unsupported. In the second case the working folder is missing along with the
    // program.
    const std::vector<std::pair<ShellExecuteRequest, StartError>> cases = {
        {{u"open", text(root.path() / "missing.exe"), u"", u"", ShowMode::Show}, StartError::NotFound},
        {{u"runas", text(root.path() / "gone" / "updater.exe"), u"", text(root.path() / "gone"),
          ShowMode::Normal},
         StartError::NotFound},
        {{u"open", text(document), u"", u"", ShowMode::Show}, StartError::Unsupported},
    };
    const auto starter = makeSystemProcessStarter();
    for (const auto& [request, error] : cases) {
        EXPECT_EQ(starter->shellExecute(request), std::unexpected(error));
    }
}

} // namespace
} // namespace launcher::platform
