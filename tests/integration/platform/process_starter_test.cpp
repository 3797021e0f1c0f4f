/*
 * Drives PosixProcessStarter with real child processes: /bin/sh as the native program, and
 * recording scripts in the place of Wine. A native program runs detached, so its output is
 * collected with awaitFile, and its script writes a .tmp file and renames it once complete. A
 * start through Wine is checked as soon as shellExecute returns, without waiting. The environment
 * belongs to the whole test process, so the tests that change it hold ScopedVariable objects,
 * which put the earlier state back.
 */
#include "platform/environment.hpp"
#include "platform/posix/posix_process_starter.hpp"
#include "support/temp_prefix.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace launcher::platform {
namespace {

using testing::StandInWine;
using testing::TempFolder;
using testing::TempPrefix;

// Waits for a file that a detached program writes; the program runs on its own schedule.
std::string awaitFile(const std::filesystem::path& file) {
    // At most 500 waits of 20 ms, about 10 s, so a program that never writes its file cannot hang
    // the test.
    for (int attempt = 0; attempt < 500 && !std::filesystem::exists(file); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Existence alone does not mean the content is complete; the pause gives a writer a little
    // time, and the scripts here also rename a finished file into place.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return testing::readFile(file);
}

// Sets an environment variable for a scope, or removes it when the value is null, and then
// restores what was there before, absence included.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        // Copied before the change, since setenv and unsetenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    // Not copied, so the name must outlive the object; the tests pass string literals.
    const char* m_name;
    // Empty when the variable did not exist, which is not the same as an empty value: the
    // destructor then unsets it.
    std::optional<std::string> m_old;
};

TEST(PosixProcessStarter, StartsANativeProgramDetachedInItsWorkingFolder) {
    TempFolder folder;
    // The prefix folder is never created: a native program has to start without one.
    PosixProcessStarter starter{WinePrefix(folder.path() / "no-prefix")};
    const auto out = folder.path() / "out";
    // Writes three lines: the working folder, the parent's pid with the session id, and the first
    // argument. The rename comes last, so awaitFile cannot find a half-written file.
    const std::string script = "pwd > '" + out.string() + ".tmp'; echo $PPID $(ps -o sid= -p $$) >> '" +
                               out.string() + ".tmp'; echo \"$1\" >> '" + out.string() + ".tmp'; mv '" +
                               out.string() + ".tmp' '" + out.string() + "'";
    // After -c and its script, sh becomes $0 and the quoted pair $1; were the pair split at its
    // space, $1 would be just "two".
    const std::string parameters = "-c \"" + script + "\" sh \"two words\"";
    // The parameters are widened byte by byte, which is right for ASCII only; the folder is
    // converted by u16string instead.
    const ShellExecuteRequest request{u"open", u"/bin/sh",
                                      std::u16string(parameters.begin(), parameters.end()),
                                      std::u16string(folder.path().u16string()), ShowMode::Show};
    ASSERT_TRUE(starter.shellExecute(request).has_value());

    std::istringstream lines(awaitFile(out));
    std::string cwd, parent, session, argument;
    std::getline(lines, cwd);
    lines >> parent >> session;
    // The extraction above stops before the line's end; without this the next getline would read
    // an empty rest instead of the argument.
    lines.ignore();
    std::getline(lines, argument);
    EXPECT_EQ(cwd, folder.path().string());
    EXPECT_NE(std::stoi(parent), ::getpid()); // adopted, not our child
    // Another session id than ours shows that the program was moved out of the launcher's session.
    EXPECT_NE(std::stoi(session), ::getsid(0));
    EXPECT_EQ(argument, "two words");
    // The middle process was reaped: nothing of ours is left to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means there is no child at all. With WNOHANG a child still running would have given
    // 0, and one that ended unreaped its pid.
    EXPECT_EQ(errno, ECHILD);
}

TEST(PosixProcessStarter, ReportsWhatCannotBeStarted) {
    TempFolder folder;
    PosixProcessStarter starter{WinePrefix(folder.path() / "no-prefix")};
    const std::u16string here = folder.path().u16string();
    // A missing working folder counts as NotFound even though /bin/true exists. The last folder is
    // a lone surrogate, which has no valid UTF-8 form, and that is answered Failed instead.
    const std::vector<std::pair<ShellExecuteRequest, StartError>> cases = {
        {{u"open", u"/no/such/program", u"", here, ShowMode::Normal}, StartError::NotFound},
        {{u"open", u"no-such-program-on-path", u"", here, ShowMode::Normal}, StartError::NotFound},
        {{u"open", u"/bin/true", u"", here + u"/missing", ShowMode::Normal}, StartError::NotFound},
        {{u"open", u"", u"", here, ShowMode::Normal}, StartError::NotFound},
        {{u"print", u"/bin/true", u"", here, ShowMode::Normal}, StartError::Unsupported},
        {{u"runas", u"/bin/true", u"", u"\xd800", ShowMode::Normal}, StartError::Failed},
    };
    for (const auto& [request, error] : cases) {
        // Equal only when there is no value and the error matches, so an unexpected success fails
        // here too.
        EXPECT_EQ(starter.shellExecute(request), std::unexpected(error));
    }
}

TEST(PosixProcessStarter, StartsWindowsProgramsThroughThePrefixWine) {
    TempPrefix prefix("WINE REGISTRY Version 2\n");
    TempFolder unixFolder;
    const std::string unixExe = (unixFolder.path() / "setup.exe").string();
    struct Case {
        ShellExecuteRequest request;
        std::vector<std::string> arguments;
        // Compared as the whole working folder, not just its end; empty leaves the folder
        // unchecked.
        std::string cwdSuffix;
    };
    // A Windows folder travels as start's /d argument and an empty one adds nothing, while a Unix
    // program goes after /unix and its folder becomes the process's own. updater.EXE has an
    // upper-case extension and D:\Игры\game has none, yet both go to Wine. In the third case the
    // quotes group "/D=C:\Program Files\x" into one argument and are then dropped.
    const std::vector<Case> cases = {
        {{u"runas", u"C:\\RAGEMP\\updater.exe", u"", u"C:\\RAGEMP", ShowMode::Normal},
         {"start", "/d", "C:\\RAGEMP", "C:\\RAGEMP\\updater.exe"},
         ""},
        {{u"", u"updater.EXE", u"", u"", ShowMode::Normal}, {"start", "updater.EXE"}, ""},
        {{u"open", u"D:\\Игры\\game", u"/S \"/D=C:\\Program Files\\x\"", u"D:\\Игры", ShowMode::Show},
         {"start", "/d", "D:\\Игры", "D:\\Игры\\game", "/S", "/D=C:\\Program Files\\x"},
         ""},
        {{u"open", std::u16string(unixExe.begin(), unixExe.end()), u"", unixFolder.path().u16string(),
          ShowMode::Show},
         {"start", "/unix", unixExe},
         unixFolder.path().string()},
    };
    for (const auto& [request, arguments, cwd] : cases) {
        StandInWine wine;
        PosixProcessStarter starter{WinePrefix(prefix.folder())};
        ASSERT_TRUE(starter.shellExecute(request).has_value());
        // Also requires exactly one run, which front() below depends on; hence an assertion that
        // stops the test.
        ASSERT_EQ(wine.arguments(), std::vector<std::vector<std::string>>{arguments});
        // A run's entries are read by position: the working folder, then WINEPREFIX, then LC_ALL,
        // which the locale test checks.
        const auto run = wine.runs().front();
        EXPECT_EQ(run.at(1), "WINEPREFIX=" + prefix.folder().string());
        if (!cwd.empty()) {
            EXPECT_EQ(run.at(0), "cwd=" + cwd);
        }
    }
}

TEST(PosixProcessStarter, WineGetsAUtf8LocaleOnlyWhenTheUsersIsNot) {
    TempPrefix prefix("WINE REGISTRY Version 2\n");
    // Each case gives LC_ALL, LANG and the LC_ALL that Wine should see; null means unset. KOI8-R
    // is overridden, a UTF-8 LC_ALL passes unchanged, and the spelling utf8 in LANG is enough to
    // leave LC_ALL unset.
    const std::vector<std::tuple<const char*, const char*, std::string>> cases = {
        {"C", nullptr, "LC_ALL=C.UTF-8"},
        {nullptr, nullptr, "LC_ALL=C.UTF-8"},
        {nullptr, "ru_RU.KOI8-R", "LC_ALL=C.UTF-8"},
        {"ru_RU.UTF-8", nullptr, "LC_ALL=ru_RU.UTF-8"},
        {nullptr, "ru_RU.utf8", "LC_ALL="},
    };
    for (const auto& [lcAll, lang, recorded] : cases) {
        const ScopedVariable all("LC_ALL", lcAll);
        // LC_CTYPE ranks above LANG, so a value from the surrounding environment could decide the
        // outcome in place of the case's LANG.
        const ScopedVariable type("LC_CTYPE", nullptr);
        const ScopedVariable language("LANG", lang);
        StandInWine wine;
        PosixProcessStarter starter{WinePrefix(prefix.folder())};
        ASSERT_TRUE(
            starter.shellExecute({u"runas", u"C:\\x.exe", u"", u"C:\\", ShowMode::Normal}).has_value());
        EXPECT_EQ(wine.runs().front().at(2), recorded);
    }
}

TEST(PosixProcessStarter, APrefixWithItsOwnWineStartsThroughIt) {
    TempPrefix prefix("WINE REGISTRY Version 2\n");
    TempFolder proton;
    const auto protonWine = proton.path() / "wine";
    const auto record = proton.path() / "record";
    testing::writeFile(protonWine,
                       "#!/bin/sh\nprintf '%s %s\\n' \"$WINEPREFIX\" \"$*\" > '" + record.string() + "'\n");
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(protonWine, std::filesystem::perms::owner_all);
    StandInWine systemWine;
    PosixProcessStarter starter{WinePrefix(prefix.folder(), protonWine.string())};
    ASSERT_TRUE(
        starter.shellExecute({u"runas", u"C:\\RAGEMP\\updater.exe", u"", u"C:\\RAGEMP", ShowMode::Normal})
            .has_value());
    // Read without awaitFile: shellExecute has to return only after the loader it ran has ended.
    EXPECT_EQ(testing::readFile(record),
              prefix.folder().string() + " start /d C:\\RAGEMP C:\\RAGEMP\\updater.exe\n");
    EXPECT_TRUE(systemWine.runs().empty());
}

// What the launcher set for itself stays its own: a started program, native or through Wine, gets
// the user's value of such a variable back, or none, while the launcher keeps its own.
TEST(PosixProcessStarter, StartedProgramsGetTheUsersEnvironment) {
    // Declared before the launcher's own changes below, so that their destructors undo those
    // changes as well.
    const ScopedVariable usersOwn("TARVEL_TEST_USERS", "mine");
    const ScopedVariable replaced("TARVEL_TEST_REPLACED", "the user's");
    const ScopedVariable unset("TARVEL_TEST_OURS", nullptr);
    // The answer tells whether the launcher's value was set: with Kept, a value the user already
    // has wins and the call answers false.
    EXPECT_FALSE(setLauncherVariable("TARVEL_TEST_USERS", "ours", UserValue::Kept));
    EXPECT_TRUE(setLauncherVariable("TARVEL_TEST_OURS", "ours", UserValue::Kept));
    EXPECT_TRUE(setLauncherVariable("TARVEL_TEST_REPLACED", "ours", UserValue::Replaced));
    const auto variables = [](const std::string& text) {
        std::vector<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("TARVEL_TEST_")) {
                found.push_back(line);
            }
        }
        // env prints in no promised order, so both sides are compared sorted.
        std::ranges::sort(found);
        return found;
    };
    // TARVEL_TEST_OURS is missing on purpose: the user had no such variable, so a started program
    // must not see one.
    const std::vector<std::string> users = {"TARVEL_TEST_REPLACED=the user's", "TARVEL_TEST_USERS=mine"};

    TempFolder folder;
    const auto out = folder.path() / "env";
    const std::string parameters =
        "-c \"env > '" + out.string() + ".tmp'; mv '" + out.string() + ".tmp' '" + out.string() + "'\"";
    PosixProcessStarter native{WinePrefix(folder.path() / "no-prefix")};
    ASSERT_TRUE(native.shellExecute(
        {u"open", u"/bin/sh", std::u16string(parameters.begin(), parameters.end()), u"", ShowMode::Show}));
    EXPECT_EQ(variables(awaitFile(out)), users);

    TempPrefix prefix("WINE REGISTRY Version 2\n");
    const auto wine = folder.path() / "wine";
    const auto record = folder.path() / "wine-env";
    // Written straight to its final name, unlike the native script's output, because the start
    // through Wine is waited for.
    testing::writeFile(wine, "#!/bin/sh\nenv > '" + record.string() + "'\n");
    std::filesystem::permissions(wine, std::filesystem::perms::owner_all);
    PosixProcessStarter throughWine{WinePrefix(prefix.folder(), wine.string())};
    ASSERT_TRUE(throughWine.shellExecute(
        {u"runas", u"C:\\RAGEMP\\updater.exe", u"", u"C:\\RAGEMP", ShowMode::Normal}));
    EXPECT_EQ(variables(testing::readFile(record)), users);

    // Checked after both starts: building the programs' environment must not have changed the
    // launcher's own.
    EXPECT_STREQ(std::getenv("TARVEL_TEST_OURS"), "ours");
    EXPECT_STREQ(std::getenv("TARVEL_TEST_REPLACED"), "ours");
}

TEST(PosixProcessStarter, AWindowsProgramNeedsAPrefixAndWinesSuccess) {
    TempPrefix prefix("WINE REGISTRY Version 2\n");
    const ShellExecuteRequest request{u"runas", u"C:\\RAGEMP\\updater.exe", u"", u"C:\\RAGEMP",
                                      ShowMode::Normal};
    {
        StandInWine failing(1);
        PosixProcessStarter starter{WinePrefix(prefix.folder())};
        EXPECT_EQ(starter.shellExecute(request), std::unexpected(StartError::Failed));
        // Wine did run, once: its failure is passed on and not tried again.
        EXPECT_EQ(failing.runs().size(), 1U);
    }
    {
        // Wine would make a new prefix; the launcher never asks it to.
        StandInWine wine;
        TempFolder empty;
        // Only the parent folder exists, so the last check can tell whether the start created the
        // prefix.
        PosixProcessStarter starter{WinePrefix(empty.path() / "prefix")};
        EXPECT_EQ(starter.shellExecute(request), std::unexpected(StartError::NotFound));
        EXPECT_TRUE(wine.runs().empty());
        EXPECT_FALSE(std::filesystem::exists(empty.path() / "prefix"));
    }
}

} // namespace
} // namespace launcher::platform
