#include "commands/connect.hpp"
#include "hive_values.hpp"
#include "platform/posix/posix_process_starter.hpp"
#include "platform/posix/wine_registry.hpp"
#include "support/temp_prefix.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace launcher::commands {
namespace {

using platform::HiveValue;
using platform::WineHive;
using platform::WinePrefix;
using testing::StandInWine;
using testing::TempPrefix;

// A line in the hive's own syntax, where a backslash is doubled: the stored value is C:\RAGEMP.
const std::string ragePathLine = R"("rage_path"="C:\\RAGEMP")";

// Runs connect with registry and starter on the same prefix. The replacer is the step that puts
// the new hive text in place of the file; a test can pass its own to make that write fail.
std::expected<void, std::string>
connectIn(const TempPrefix& prefix, std::string_view ip, std::optional<std::uint16_t> port,
          platform::HiveReplacer replacer = platform::replaceFileAtomically) {
    platform::WineRegistry registry{WinePrefix(prefix.folder()), std::move(replacer)};
    platform::PosixProcessStarter starter{WinePrefix(prefix.folder())};
    return connect(ip, port, registry, starter);
}

// Values come in the hive's order. EXPECT does not end the function, so a hive that fails to parse
// is recorded as a failure and yields an empty list.
std::vector<HiveValue> settingsIn(const std::string& hiveText) {
    const auto hive = WineHive::parse(hiveText);
    EXPECT_TRUE(hive.has_value());
    return hive ? hive->values(u"Software\\RAGE-MP") : std::vector<HiveValue>{};
}

// The value that stands beside rage_path in the test key, the dword 7 in little-endian bytes. It
// must come through each connect unchanged.
const HiveValue other{u"other", platform::registry_type::dword, {7, 0, 0, 0}};

using Runs = std::vector<std::vector<std::string>>;

// What `wine` is given for C:\RAGEMP: /d names the folder to start in, and the program follows
// with its full path.
const std::vector<std::string> startInRagemp = {"start", "/d", "C:\\RAGEMP", "C:\\RAGEMP\\updater.exe"};

TEST(Connect, WritesTheThreeValuesAndStartsTheUpdaterThroughWine) {
    struct Case {
        std::string ip;
        std::optional<std::uint16_t> port;
        std::u16string ipText;
        std::u16string portText;
    };
    const std::vector<Case> cases = {
        {"cr.tarvel.example", std::nullopt, u"cr.tarvel.example", u"22005"},
        {"10.0.0.1", 0, u"10.0.0.1", u"0"},
        {"10.0.0.1", 65535, u"10.0.0.1", u"65535"},
        {"", std::nullopt, u"", u"22005"},
        {"10.0.0.1:22006", 22005, u"10.0.0.1:22006", u"22005"},
        {" сервер.рф \"q\" \\ ", 7, u" сервер.рф \"q\" \\ ", u"7"},
    };
    for (const auto& [ip, port, ipText, portText] : cases) {
        SCOPED_TRACE(ip);
        TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(ragePathLine)));
        const std::string before = prefix.hive();
        StandInWine wine;

        ASSERT_TRUE(connectIn(prefix, ip, port).has_value());

        const std::string after = prefix.hive();
        // Vector equality makes this check the order and the number of the values as well as their
        // contents.
        EXPECT_EQ(settingsIn(after), (std::vector<HiveValue>{text(u"launch2.ip", ipText),
                                                             text(u"launch2.params", u"Tarvel Launcher"),
                                                             text(u"launch2.port", portText), other,
                                                             text(u"rage_path", u"C:\\RAGEMP")}));
        EXPECT_EQ(testing::withoutRageKey(after), testing::withoutRageKey(before));
        EXPECT_EQ(wine.arguments(), Runs{startInRagemp});
        EXPECT_EQ(wine.runs().front().at(1), "WINEPREFIX=" + prefix.folder().string());
    }
}

// The system's registry and process start, as the launcher makes them, find the client's prefix
// under the home folder when WINEPREFIX is not set, and both use the same one.
TEST(Connect, TheSystemsRegistryAndStartUseThePrefixTheClientIsIn) {
    testing::TempFolder home;
    const auto gamePrefix = home.path() / "Games" / "rage-mp";
    std::filesystem::create_directories(gamePrefix);
    testing::writeFile(gamePrefix / "user.reg", testing::hiveWith(testing::rageKeyWith(ragePathLine)));
    // A second prefix at the usual place, whose hive lacks the RAGE-MP key. Only a lookup that
    // goes by the key picks the other one.
    std::filesystem::create_directories(home.path() / ".wine");
    testing::writeFile(home.path() / ".wine" / "user.reg", testing::hiveWith(""));
    const std::string dotWineBefore = testing::readFile(home.path() / ".wine" / "user.reg");
    const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    // Optional, so that a WINEPREFIX that was not set stays unset afterwards instead of becoming
    // an empty value.
    const std::optional<std::string> oldPrefix =
        std::getenv("WINEPREFIX") != nullptr ? std::optional<std::string>(std::getenv("WINEPREFIX")) : std::nullopt;
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("WINEPREFIX");
    StandInWine wine;

    // Made and used while the changed environment is in force, so it does not matter whether the
    // prefix is looked up on creation or on first use.
    const auto registry = platform::makeSystemRegistry();
    const auto starter = platform::makeSystemProcessStarter();
    const auto connected = connect("v1.korvan.invalid", std::nullopt, *registry, *starter);

    ::setenv("HOME", oldHome.c_str(), 1);
    if (oldPrefix) {
        ::setenv("WINEPREFIX", oldPrefix->c_str(), 1);
    }
    // Checked only once the environment is restored: a failing ASSERT leaves the test at once, and
    // later tests would then run with HOME pointing at a deleted folder.
    ASSERT_TRUE(connected.has_value()) << connected.error();
    EXPECT_EQ(settingsIn(testing::readFile(gamePrefix / "user.reg")).front(), text(u"launch2.ip", u"v1.korvan.invalid"));
    EXPECT_EQ(testing::readFile(home.path() / ".wine" / "user.reg"), dotWineBefore);
    EXPECT_EQ(wine.arguments(), Runs{startInRagemp});
    EXPECT_EQ(wine.runs().front().at(1), "WINEPREFIX=" + gamePrefix.string());
}

TEST(Connect, StoresTextAsWineDoesAndMarksTheKeyChanged) {
    TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(ragePathLine)));
    StandInWine wine;
    // Taken before the connect in whole seconds; the write may fall into the same second, hence
    // "greater or equal" below.
    const auto startedAt = platform::HiveTime::now().unixSeconds;
    ASSERT_TRUE(connectIn(prefix, "", 1).has_value());

    const std::string after = prefix.hive();
    // Cut at the key's header, so that sscanf can match from the first character. The file itself
    // doubles the backslash in a key name, which takes four in the literal.
    const std::string key = after.substr(after.find("[Software\\\\RAGE-MP]"));
    std::int64_t seconds = 0;
    unsigned long long fileTime = 0;
    ASSERT_EQ(std::sscanf(key.c_str(), "[Software\\\\RAGE-MP] %ld\n#time=%llx\n", &seconds, &fileTime), 2);
    EXPECT_GE(seconds, startedAt);
    // The #time line counts 100 ns steps from 1601, and the constant is the distance to 1970. A
    // value of 116444736010000000 leaves 10000000 steps, which is second 1. The division drops the
    // fraction, so both times of the key must name the same second.
    EXPECT_EQ(static_cast<std::int64_t>((fileTime - 116444736000000000ULL) / 10000000), seconds);
    EXPECT_NE(
        key.find("\n\"launch2.ip\"=\"\"\n\"launch2.params\"=\"Tarvel Launcher\"\n\"launch2.port\"=\"1\"\n"
                 "\"other\"=dword:00000007\n\"rage_path\"=\"C:\\\\RAGEMP\"\n"),
        std::string::npos);
    // An empty address is the terminating NUL alone.
    EXPECT_EQ(settingsIn(after).front().data.size(), 2U);
}

TEST(Connect, TheUpdaterPathFollowsRagePath) {
    // A trailing backslash and trailing NULs are dropped, and the value's name matches in any
    // case. An empty path, also one of no bytes at all, gives a bare updater.exe without /d.
    // Variables such as %ProgramFiles% are passed on unexpanded. "C:" gets no backslash before the
    // file name, while the root "D:\" keeps the one it has.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"("rage_path"="C:\\RAGEMP\\")", startInRagemp},
        {R"("rage_path"="C:\\RAGEMP\0\0")", startInRagemp},
        {R"("RAGE_PATH"="C:\\RAGEMP")", startInRagemp},
        {R"("rage_path"="")", {"start", "updater.exe"}},
        {R"("rage_path"=hex(1):)", {"start", "updater.exe"}},
        {R"("rage_path"=str(2):"%ProgramFiles%\\RAGEMP")",
         {"start", "/d", "%ProgramFiles%\\RAGEMP", "%ProgramFiles%\\RAGEMP\\updater.exe"}},
        {R"("rage_path"=hex(1):43,00,3a,00)", {"start", "/d", "C:", "C:updater.exe"}},
        {R"("rage_path"="D:\\")", {"start", "/d", "D:\\", "D:\\updater.exe"}},
        {R"("rage_path"="C:\\\x418\x433\x440\x44b\\RAGE MP")",
         {"start", "/d", "C:\\Игры\\RAGE MP", "C:\\Игры\\RAGE MP\\updater.exe"}},
    };
    for (const auto& [line, arguments] : cases) {
        SCOPED_TRACE(line);
        TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(line)));
        StandInWine wine;
        ASSERT_TRUE(connectIn(prefix, "host", std::nullopt).has_value());
        EXPECT_EQ(wine.arguments(), Runs{arguments});
    }
}

TEST(Connect, AnUnreadableRagePathWritesNothingAndStartsNothing) {
    // In order: no rage_path at all, a number, binary data, a list of strings, a lone surrogate
    // that is not valid UTF-16, and three bytes, which end in the middle of a UTF-16 unit. The
    // last two hives cannot be parsed as a whole. All of them must give the same error and leave
    // the file identical to the byte.
    const std::vector<std::string> hives = {
        testing::hiveWith(testing::rageKeyWith(R"("not_rage_path"="C:\\RAGEMP")")),
        testing::hiveWith(testing::rageKeyWith(R"("rage_path"=dword:00000001)")),
        testing::hiveWith(testing::rageKeyWith(R"("rage_path"=hex:43,00,00,00)")),
        testing::hiveWith(testing::rageKeyWith(R"("rage_path"=str(7):"C:\\RAGEMP\0")")),
        testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\\xd800")")),
        testing::hiveWith(testing::rageKeyWith(R"("rage_path"=hex(1):43,00,3a)")),
        "damaged: not Wine's format\n",
        [] {
            const std::string whole = testing::hiveWith(testing::rageKeyWith(ragePathLine));
            // The searched text is 18 characters long, so the cut falls right after the digit 1
            // and leaves the string without its closing quote.
            return whole.substr(0, whole.find("\"CaptionHeight\"=\"1") + 18); // cut inside a line
        }(),
    };
    for (const auto& hive : hives) {
        SCOPED_TRACE(hive);
        TempPrefix prefix(hive);
        StandInWine wine;
        EXPECT_EQ(connectIn(prefix, "host", 1), std::unexpected(std::string(connectPathError)));
        EXPECT_EQ(prefix.hive(), hive);
        EXPECT_TRUE(wine.runs().empty());
    }
}

// The key is created on opening, before rage_path is looked for, so this failure does change the
// hive, unlike one where the key exists.
TEST(Connect, AMissingKeyIsCreatedEmptyAndStays) {
    TempPrefix prefix(testing::hiveWith(""));
    const std::string before = prefix.hive();
    StandInWine wine;
    EXPECT_EQ(connectIn(prefix, "host", 1), std::unexpected(std::string(connectPathError)));
    const std::string after = prefix.hive();
    const auto hive = WineHive::parse(after);
    ASSERT_TRUE(hive.has_value());
    EXPECT_TRUE(hive->hasKey(u"Software\\RAGE-MP"));
    EXPECT_TRUE(hive->values(u"Software\\RAGE-MP").empty());
    // The hive had no such key before, so only the new text needs it taken out.
    EXPECT_EQ(testing::withoutRageKey(after), before);
    EXPECT_TRUE(wine.runs().empty());
}

TEST(Connect, WithoutAPrefixNothingIsCreated) {
    testing::TempFolder root;
    const auto missing = root.path() / "missing";
    const auto empty = root.path() / "empty";
    std::filesystem::create_directory(empty);
    StandInWine wine;
    // Covers a folder that does not exist and one that exists without a user.reg. Neither may gain
    // a file, so the registry and the starter are built directly here, not through a TempPrefix,
    // which brings a hive along.
    for (const auto& folder : {missing, empty}) {
        platform::WineRegistry registry{WinePrefix(folder)};
        platform::PosixProcessStarter starter{WinePrefix(folder)};
        EXPECT_EQ(connect("host", 1, registry, starter), std::unexpected(std::string(connectPathError)));
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    EXPECT_TRUE(wine.runs().empty());
}

TEST(Connect, AFailedWriteLeavesTheHiveAsItWasAndStartsNothing) {
    TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(ragePathLine)));
    const std::string before = prefix.hive();
    StandInWine wine;
    std::size_t writes = 0;
    // Stands in for the file replacement and touches nothing. Its own message is not what the
    // caller sees: connect answers with connectRegistryError.
    const auto replacer = [&](const std::filesystem::path&,
                              std::string_view) -> std::expected<void, std::string> {
        ++writes;
        return std::unexpected("no space left on device");
    };
    EXPECT_EQ(connectIn(prefix, "host", 1, replacer), std::unexpected(std::string(connectRegistryError)));
    // The three values are one write: none of them is stored without the others.
    EXPECT_EQ(writes, 1U);
    EXPECT_EQ(prefix.hive(), before);
    EXPECT_TRUE(wine.runs().empty());
}

// The second call leaves out the port and must store 22005, not keep the 1 of the first call. The
// key still holds five values, as the old ones are replaced and not added to.
TEST(Connect, ASecondCallOverwritesAndStartsAgain) {
    TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(ragePathLine)));
    StandInWine wine;
    ASSERT_TRUE(connectIn(prefix, "first.example", 1).has_value());
    ASSERT_TRUE(connectIn(prefix, "second.example", std::nullopt).has_value());
    EXPECT_EQ(settingsIn(prefix.hive()), (std::vector<HiveValue>{text(u"launch2.ip", u"second.example"),
                                                                 text(u"launch2.params", u"Tarvel Launcher"),
                                                                 text(u"launch2.port", u"22005"), other,
                                                                 text(u"rage_path", u"C:\\RAGEMP")}));
    EXPECT_EQ(wine.arguments(), (Runs{startInRagemp, startInRagemp}));
}

TEST(Connect, AnUpdaterThatCannotBeStartedIsReportedAndTheValuesStay) {
    TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(ragePathLine)));
    StandInWine wine(1);
    EXPECT_EQ(connectIn(prefix, "host", 1), std::unexpected(std::string(connectStartError)));
    EXPECT_EQ(settingsIn(prefix.hive()).front(), text(u"launch2.ip", u"host"));
    EXPECT_EQ(wine.arguments(), Runs{startInRagemp});
}

} // namespace
} // namespace launcher::commands
