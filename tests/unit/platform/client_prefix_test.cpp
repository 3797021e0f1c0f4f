#include "platform/posix/client_prefix.hpp"
#include "support/temp_prefix.hpp"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

// In this raw string each doubled backslash stays two characters, which is how the registry text
// format escapes a single one.
const std::string clientKey = std::string(testing::hiveHead) + R"(
[Software\\RAGE-MP] 1797431400
#time=1dd8d6a00000000
"rage_path"="C:\\RAGEMP"
)";
// Lacks only the client's key, so a test that swaps the two strings changes nothing else about a
// prefix.
const std::string otherHive = std::string(testing::hiveHead);

// A prefix with this hive at `folder`, its user.reg written `age` ago.
void makePrefix(const fs::path& folder, const std::string& hive,
                std::chrono::seconds age = std::chrono::seconds(0)) {
    fs::create_directories(folder);
    writeFile(folder / "user.reg", hive);
    // Set after the write, which would otherwise stamp the file with the current time.
    fs::last_write_time(folder / "user.reg", fs::file_time_type::clock::now() - age);
}

// Every file below `folder` with its bytes and modification time: what the search must not change.
std::map<fs::path, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& folder) {
    // Sorted by path, so two snapshots compare equal whatever order the directory iterator visits
    // the files in.
    std::map<fs::path, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Also keeps the named pipe of the damaged-hives test out, since reading it would block.
        if (entry.is_regular_file()) {
            files[entry.path()] = {testing::readFile(entry.path()), entry.last_write_time()};
        }
    }
    return files;
}

class ClientPrefix : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so no prefix carries over from one test
    // to the next.
    TempFolder m_home;
    fs::path home() const { return m_home.path(); }
    // std::nullopt stands for no named prefix, which makes the search go through the home folder.
    fs::path find() const { return findClientPrefix({std::nullopt, home()}).folder(); }
};

TEST_F(ClientPrefix, WinePrefixDecidesAlone) {
    makePrefix(home() / "Games/rage-mp", clientKey);
    // The named prefix is returned as given, although the home folder holds one with the client.
    EXPECT_EQ(findClientPrefix({"/somewhere/else", home()}).folder(), "/somewhere/else");
    EXPECT_EQ(findClientPrefix({"", home()}).folder(), home() / "Games/rage-mp"); // empty counts as unset
}

TEST_F(ClientPrefix, WithoutTheClientAnywhereItIsDotWine) {
    // Nothing exists in the home folder yet, so the answer can be a folder that is still to be
    // made.
    EXPECT_EQ(find(), home() / ".wine");
    makePrefix(home() / ".wine", otherHive);
    makePrefix(home() / "Games/other", otherHive);
    EXPECT_EQ(find(), home() / ".wine");
    // An unknown home folder gives an empty path, not a ".wine" relative to the current directory.
    EXPECT_EQ(findClientPrefix({std::nullopt, fs::path()}).folder(), fs::path());
}

TEST_F(ClientPrefix, EachGameManagersPrefixesAreFound) {
    const TempFolder elsewhere;
    // The order is part of the test: candidatePrefixes must list the folders exactly so. The
    // second member is the text of a Lutris settings file, empty for the other places. Entries 2
    // and 3 are used by index below, so a new place belongs after them or the indexes must move.
    const std::vector<std::pair<fs::path, std::string>> places = {
        {home() / ".wine", ""},
        {home() / "Games/rage-mp", ""},
        {elsewhere.path() / "lutris prefix", "game:\n  exe: C:\\RAGEMP\\updater.exe\n  prefix: '" +
                                                 (elsewhere.path() / "lutris prefix").string() +
                                                 "'\nwine: {}\n"},
        {home() / "lutris-old", "game:\n  prefix: ~/lutris-old\n"},
        {home() / ".local/share/bottles/bottles/RAGE", ""},
        {home() / ".var/app/com.usebottles.bottles/data/bottles/bottles/RAGE", ""},
        {home() / ".local/share/Steam/steamapps/compatdata/2000000/pfx", ""},
        {home() / ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/7/pfx", ""},
        {elsewhere.path() / "SteamLibrary/steamapps/compatdata/3000000/pfx", ""},
    };
    fs::create_directories(home() / ".local/share/lutris/games");
    // This prefix lies outside the home folder, so only the settings file leads to it. Its path is
    // quoted and has a space, while the other file uses "~" for the home folder.
    writeFile(home() / ".local/share/lutris/games/rage-mp-1700000000.yml", places[2].second);
    fs::create_directories(home() / ".config/lutris/games");
    writeFile(home() / ".config/lutris/games/rage.yml", places[3].second);
    fs::create_directories(home() / ".local/share/Steam/steamapps");
    // Library "0" is Steam's own folder in the home folder, whose prefix must still be listed
    // once. Library "1" lies elsewhere and is reached only through this file.
    writeFile(home() / ".local/share/Steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home().string() +
                  "/.local/share/Steam\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                  (elsewhere.path() / "SteamLibrary").string() + "\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n}\n");
    for (const auto& [folder, settings] : places) {
        makePrefix(folder, otherHive);
    }
    std::vector<fs::path> expected;
    for (const auto& place : places) {
        expected.push_back(place.first);
    }
    // Compares whole lists, so a missing, extra, repeated or misplaced candidate fails. None holds
    // the client yet: being a candidate does not depend on it.
    EXPECT_EQ(candidatePrefixes(home()), expected);
    // The one that holds the client is found, wherever it is.
    for (const auto& [folder, settings] : places) {
        SCOPED_TRACE(folder);
        writeFile(folder / "user.reg", clientKey);
        EXPECT_EQ(find(), folder);
        // Takes the client out again, so that the next round has a single right answer and does
        // not turn on which hive is newer.
        writeFile(folder / "user.reg", otherHive);
    }
}

TEST_F(ClientPrefix, OneFolderReachedTwiceCountsOnce) {
    makePrefix(home() / ".local/share/Steam/steamapps/compatdata/1/pfx", otherHive);
    fs::create_directories(home() / ".steam");
    // The one prefix can now be reached as .steam/steam/... and as .local/share/Steam/...; the
    // path through the link is the one expected back.
    fs::create_directory_symlink(home() / ".local/share/Steam", home() / ".steam/steam");
    EXPECT_EQ(candidatePrefixes(home()),
              std::vector<fs::path>{home() / ".steam/steam/steamapps/compatdata/1/pfx"});
}

// The ages are 48, 1 and 24 hours, so "new" wins, though it is neither the first candidate nor the
// newest hive: that one, of age 0, has no client in it.
TEST_F(ClientPrefix, OfSeveralTheMostRecentlyWrittenHiveWins) {
    makePrefix(home() / ".wine", clientKey, std::chrono::hours(48));
    makePrefix(home() / "Games/new", clientKey, std::chrono::hours(1));
    makePrefix(home() / "Games/old", clientKey, std::chrono::hours(24));
    makePrefix(home() / "Games/newest-without", otherHive);
    EXPECT_EQ(find(), home() / "Games/new");
}

TEST_F(ClientPrefix, DamagedHugeOrStrangeHivesAreSkippedAndNothingIsChanged) {
    // The only usable prefix is also the oldest, so any of the others would win if it were wrongly
    // accepted.
    makePrefix(home() / ".wine", clientKey, std::chrono::hours(48));
    // Newer, but none of them counts.
    makePrefix(home() / "Games/damaged", clientKey + "this line is no registry\n");
    // This hive and the next two each miss by one detail: an empty path, a number instead of a
    // string, and a key whose name only begins like the client's.
    makePrefix(home() / "Games/empty-path",
               otherHive + "\n[Software\\\\RAGE-MP] 1797431400\n\"rage_path\"=\"\"\n");
    makePrefix(home() / "Games/number",
               otherHive + "\n[Software\\\\RAGE-MP] 1797431400\n\"rage_path\"=dword:00000001\n");
    makePrefix(home() / "Games/other-key",
               otherHive + "\n[Software\\\\RAGE-MP-Old] 1797431400\n\"rage_path\"=\"C:\\\\x\"\n");
    fs::create_directories(home() / "Games/huge");
    {
        writeFile(home() / "Games/huge/user.reg", clientKey);
        // Grows the file with zero bytes to one byte past the limit; the intact client key at its
        // start must not be enough.
        ASSERT_EQ(
            ::truncate((home() / "Games/huge/user.reg").c_str(), static_cast<off_t>(maxSearchedHiveSize + 1)),
            0);
    }
    fs::create_directories(home() / "Games/pipe");
    ASSERT_EQ(::mkfifo((home() / "Games/pipe/user.reg").c_str(), 0600), 0); // reading it would wait forever
    // Here user.reg is itself a folder; below, a plain file stands where a prefix folder would be.
    fs::create_directories(home() / "Games/folder/user.reg");
    fs::create_directories(home() / "Games/no-hive");
    writeFile(home() / "Games/a-file", clientKey);

    // Taken after the last write of the test, so a difference can only come from the search.
    const auto before = snapshot(home());
    EXPECT_EQ(find(), home() / ".wine");
    EXPECT_EQ(snapshot(home()), before);
}

// A Proton build at `build` (its "files" or "dist" folder) whose Wine answers `--version` with
// `status`.
fs::path makeProtonBuild(const fs::path& build, int status = 0) {
    fs::create_directories(build / "bin");
    fs::create_directories(build / "share/fonts");
    // A shell script is enough, because only the exit status matters: 0 for a Wine that runs,
    // anything else for one that fails.
    writeFile(build / "bin/wine", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    // Without the execute permission the script could not be started, whatever status it holds.
    fs::permissions(build / "bin/wine", fs::perms::owner_all);
    return build / "bin/wine";
}

// A Proton prefix of Steam's at `game` (".../compatdata/ID") that `build` made, as Proton writes
// its config_info: the version, then folders inside the build.
void makeProtonPrefix(const fs::path& game, const fs::path& build) {
    // The prefix proper is the "pfx" folder; config_info lies beside it, in the game's folder.
    makePrefix(game / "pfx", clientKey);
    // No line names the Wine program itself. It has to be worked out from the folders:
    // "<build>/share/fonts/" leads to "<build>/bin/wine".
    writeFile(game / "config_info", "1711023393 proton-9.0-1\n" + (build / "share/fonts/").string() + "\n" +
                                        (build / "share/wine/fonts/").string() + "\n" +
                                        (build / "lib/").string() + "\n" + (build / "lib64/").string() +
                                        "\n");
}

TEST_F(ClientPrefix, AProtonPrefixRunsItsOwnWineWhereverSteamKeepsIt) {
    struct Layout {
        const char* steam; // Steam's folder in the home folder
        const char* build; // the Proton build in Steam's folder
    };
    // Steam's folder on most systems and the Steam Deck, with Debian's package, and with Flatpak;
    // Valve's builds in a library, a custom one in compatibilitytools.d, an older one with "dist".
    for (const Layout layout : {
             Layout{".local/share/Steam", "steamapps/common/Proton 8.0/files"},
             Layout{".steam/debian-installation", "steamapps/common/Proton 9.0 (Beta)/files"},
             Layout{".var/app/com.valvesoftware.Steam/.local/share/Steam",
                    "steamapps/common/Proton - Experimental/files"},
             Layout{".local/share/Steam", "compatibilitytools.d/GE-Proton9-20/files"},
             Layout{".local/share/Steam", "steamapps/common/Proton 5.0/dist"},
         }) {
        SCOPED_TRACE(std::string(layout.steam) + " " + layout.build);
        // Hides the fixture's home, so that each layout is searched without the builds and
        // prefixes of the ones before.
        const TempFolder home;
        const fs::path steam = home.path() / layout.steam;
        if (std::string_view(layout.steam) == ".steam/debian-installation") {
            // Makes .steam as well, which has to exist before the link can be placed in it.
            fs::create_directories(steam);
            fs::create_directory_symlink(steam, home.path() / ".steam/steam");
        }
        const fs::path wine = makeProtonBuild(steam / layout.build);
        const fs::path game = steam / "steamapps/compatdata/2000000";
        makeProtonPrefix(game, steam / layout.build);

        const WinePrefix found = findClientPrefix({std::nullopt, home.path()});
        // The search may answer with a path through the .steam/steam link, so both sides are
        // resolved before they are compared.
        EXPECT_EQ(fs::canonical(found.folder()), fs::canonical(game / "pfx"));
        EXPECT_EQ(found.wineLoader(), wine.string());
        // With a trailing slash, parent_path() of the path is "pfx" itself and not the game's
        // folder, where config_info lies; both spellings must still find the build.
        for (const std::string& named : {(game / "pfx").string(), (game / "pfx").string() + "/"}) {
            EXPECT_EQ(findClientPrefix({named, home.path()}).wineLoader(), wine.string()) << named;
        }
    }
}

TEST_F(ClientPrefix, AProtonWineThatIsGoneOrDoesNotRunLeavesTheSystemsAndSaysSo) {
    const TempFolder proton;
    // Shared by all cases, so their order counts: "a build that is gone" has to come first, before
    // another case creates the folder.
    const fs::path build = proton.path() / "Proton 8.0/files";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* said;
    };
    for (const Case& broken : {
             Case{"a build that is gone", [] {}, "names no Proton Wine"},
             Case{"a Wine that fails to start", [&] { makeProtonBuild(build, 127); }, "does not run"},
             Case{"a Wine that may not be executed",
                  [&] { fs::permissions(makeProtonBuild(build), fs::perms::owner_read); }, "does not run"},
         }) {
        SCOPED_TRACE(broken.what);
        // A prefix of its own each: what the search says, it says once per run.
        const fs::path game = home() / ".local/share/Steam/steamapps/compatdata" / broken.what;
        makeProtonPrefix(game, build);
        // The last case rewrites the script with status 0, so the missing execute permission alone
        // is what stops it.
        broken.arrange();
        ::testing::internal::CaptureStderr();
        const WinePrefix found = findClientPrefix({(game / "pfx").string(), home()});
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Compared with what findWineLoader answers here, so the test does not depend on where the
        // machine has its Wine.
        EXPECT_EQ(found.wineLoader(), findWineLoader());
        // The message must give both the reason and the fallback.
        EXPECT_NE(said.find(broken.said), std::string::npos) << said;
        EXPECT_NE(said.find("the system's Wine"), std::string::npos) << said;
    }
}

} // namespace
} // namespace launcher::platform
