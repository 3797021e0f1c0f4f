/*
 * Checks the command line that starts a downloaded installer. escapeLaunchAppArg prepares one
 * launcher argument for the MSI form, installerParameters joins switches, installer path and
 * arguments for either kind of installer, and msiexecPath finds the program that runs an MSI
 * package. The expected strings are complete, so a change in order or in blanks fails a case.
 */
#include "update/installer_parameters.hpp"

#include <gtest/gtest.h>

namespace launcher::update {
namespace {

// The result ends up inside LAUNCHAPPARGS="...", where a doubled quote stands for one literal
// quote. An argument with a blank or quote, or an empty one, is wrapped in doubled quotes, and
// each quote of its own becomes four. If it starts with a dash, only the part after the first
// equals sign is wrapped: -k=a=b c gives -k=""a=b c"". Bytes that are not UTF-8 become the
// replacement character EF BF BD.
TEST(LaunchAppArgs, EscapesArgumentsForWindowsInstaller) {
    const struct {
        std::string argument;
        std::string escaped;
    } cases[] = {
        {"", R"("""")"},
        {"-a", "-a"},
        {"--name=x", "--name=x"},
        {"a b", R"(""a b"")"},
        {"--name=x y", R"(--name=""x y"")"},
        {"-k=a=b c", R"(-k=""a=b c"")"},
        {"x=a b", R"(""x=a b"")"},
        {"say\"hi\"", R"(""say""""hi"""""")"},
        {"-q=\"x\"", R"(-q=""""""x"""""")"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {"\xFF b", "\"\"\xEF\xBF\xBD b\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeLaunchAppArg(c.argument), c.escaped) << c.argument;
    }
}

struct Command {
    InstallerKind kind;
    InstallMode mode;
    std::vector<std::string> launcherArgs;
    std::vector<std::string> installerArgs;
    std::string installer;
    std::string parameters;
};

// GoogleTest finds this overload through the namespace of Command, so it must stay here. Without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Command& command, std::ostream* out) {
    *out << command.parameters;
}

class InstallerCommandLine : public testing::TestWithParam<Command> {};

TEST_P(InstallerCommandLine, JoinsTheItemsWithSingleBlanks) {
    const Command& c = GetParam();
    EXPECT_EQ(installerParameters({c.kind, c.installer, c.mode, c.launcherArgs, c.installerArgs}),
              c.parameters);
}

// Has no blank, so the expected parameters hold it without quotes; the last MSI case covers a
// quoted path.
const std::string msi = R"(C:\Temp\Tarvel-Launcher-1.0.2-updater-a1B2c3\Tarvel-Launcher-1.0.2-installer.msi)";

// BasicUi adds neither a mode switch nor /R. Extra installer arguments come after the launcher's,
// which suits /D=: NSIS accepts it only as the last parameter.
INSTANTIATE_TEST_SUITE_P(
    Nsis, InstallerCommandLine,
    testing::Values(
        Command{InstallerKind::Nsis, InstallMode::Passive, {}, {}, "setup.exe", "/P /R /UPDATE /ARGS"},
        Command{InstallerKind::Nsis,
                InstallMode::Passive,
                {"-a", "-b"},
                {},
                "setup.exe",
                "/P /R /UPDATE /ARGS -a -b"},
        Command{InstallerKind::Nsis,
                InstallMode::Quiet,
                {"-a"},
                {"/D=C:\\x"},
                "setup.exe",
                "/S /R /UPDATE /ARGS -a /D=C:\\x"},
        Command{InstallerKind::Nsis, InstallMode::BasicUi, {}, {}, "setup.exe", "/UPDATE /ARGS"}));

// Here the extra installer arguments stand before the properties, and LAUNCHAPPARGS is written
// even when there is nothing to pass. An empty launcher argument still shows up, as four quotes,
// so the arguments after it keep their position.
INSTANTIATE_TEST_SUITE_P(
    Msi, InstallerCommandLine,
    testing::Values(
        Command{InstallerKind::Msi,
                InstallMode::Passive,
                {},
                {},
                msi,
                "/i " + msi + R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
        Command{
            InstallerKind::Msi,
            InstallMode::Quiet,
            {"a b", "--name=x y", ""},
            {"/L*V log.txt"},
            msi,
            "/i " + msi +
                R"( /quiet /promptrestart /L*V log.txt AUTOLAUNCHAPP=True LAUNCHAPPARGS="""a b"" --name=""x y"" """"")"},
        Command{InstallerKind::Msi,
                InstallMode::BasicUi,
                {"-v"},
                {},
                msi,
                "/i " + msi + R"( /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="-v")"},
        // A temporary folder under a user name with a blank must reach msiexec in one piece.
        Command{
            InstallerKind::Msi,
            InstallMode::Passive,
            {},
            {},
            R"(C:\Users\Ann Lee\Temp\p.msi)",
            R"(/i "C:\Users\Ann Lee\Temp\p.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"}));

TEST(Msiexec, ComesFromSystemRootWhenItIsSet) {
    EXPECT_EQ(msiexecPath(std::string("C:\\Windows")), "C:\\Windows\\System32\\msiexec.exe");
    // With no root, or one that is not valid UTF-8, the bare program name is used instead of a
    // broken path.
    EXPECT_EQ(msiexecPath(std::nullopt), "msiexec.exe");
    EXPECT_EQ(msiexecPath(std::string("C:\\Win\xFF")), "msiexec.exe");
}

} // namespace
} // namespace launcher::update
