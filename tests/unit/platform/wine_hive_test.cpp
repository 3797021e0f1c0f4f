/*
 * Checks the reading and writing of Wine's registry text at two levels. Single lines go through
 * parseHiveValue and formatHiveValue, and whole files go through WineHive, which is parsed,
 * queried or changed, and serialized. The tests hold it to exact text: an untouched file comes
 * back byte for byte, and a change alters just the lines it concerns. A file that is damaged in
 * any of the listed ways gives an error rather than a partial hive.
 */
#include "platform/posix/wine_hive.hpp"
#include "support/temp_prefix.hpp"

#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

// The data ends with a zero unit that the text itself does not show, so "abc\0\0\0" stands for
// seven units.
std::vector<std::uint8_t> utf16Data(std::u16string_view text) {
    return hiveStringData(text);
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int value : values) {
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

// A value is a name, a type number and raw bytes. The bytes decide the spelling too: type 1 data
// without a final zero unit is written as hex(1), and type 4 data of five bytes as hex(4), since
// the quoted and dword forms could not express them.
struct ValueCase {
    std::string line; // exactly as Wine writes it
    HiveValue value;
};

// Every line shape Wine writes, read into values and written back to the same text.
const std::vector<ValueCase> valueCases = {
    {R"("plain"="C:\\RAGEMP")", {u"plain", 1, utf16Data(u"C:\\RAGEMP")}},
    {R"("cyr"="\x41f\x440\x438\x432\x435\x442, \x43c\x438\x440 \"q\" C:\\Games\\x")",
     {u"cyr", 1, utf16Data(u"Привет, мир \"q\" C:\\Games\\x")}},
    {R"("dw"=dword:12345678)", {u"dw", 4, bytes({0x78, 0x56, 0x34, 0x12})}},
    {R"("empty"="")", {u"empty", 1, bytes({0, 0})}},
    {R"("empty0"=hex(1):)", {u"empty0", 1, {}}},
    {R"("exp"=str(2):"%TEMP%\\x")", {u"exp", 2, utf16Data(u"%TEMP%\\x")}},
    {R"("trail"="abc\0\0\0")", {u"trail", 1, utf16Data(std::u16string(u"abc\0\0\0", 6))}},
    {R"("nonul2"=hex(1):78,00,79,00,7a,00)", {u"nonul2", 1, bytes({0x78, 0, 0x79, 0, 0x7a, 0})}},
    // \x takes four digits when a hex digit follows; a surrogate pair is two escapes.
    {R"("esc"="\x04161b\tq\n\xf600 \xd83d\xde00")", {u"esc", 1, utf16Data(u"Ж1b\tq\n\uf600 😀")}},
    {"\"ctl\"=\"\\a\\b\\v\\f\\r\\e\\1\\0012\x7f\"", // DEL stays a raw byte
     {u"ctl", 1,
      utf16Data(std::u16string(u"\a\b\v\f\r\x1b\x01\x01"
                               u"2\x7f",
                               10))}},
    {R"("multi"=str(7):"one\0two\0")", {u"multi", 7, utf16Data(std::u16string(u"one\0two\0", 8))}},
    {R"("qw"=hex(b):88,77,66,55,44,33,22,11)",
     {u"qw", 11, bytes({0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11})}},
    {R"("bin"=hex:01,ff)", {u"bin", 3, bytes({0x01, 0xff})}},
    {R"("odd"=hex(1):41,00,42)", {u"odd", 1, bytes({0x41, 0, 0x42})}},
    {R"("dwlong"=hex(4):01,02,03,04,05)", {u"dwlong", 4, bytes({1, 2, 3, 4, 5})}},
    {R"(@="default")", {u"", 1, utf16Data(u"default")}},
    {R"("na\"me\\=x"=dword:55667788)", {u"na\"me\\=x", 4, bytes({0x88, 0x77, 0x66, 0x55})}},
    {R"("lone"="a\xd800b")",
     {u"lone", 1,
      utf16Data(u"a\xd800"
                u"b")}},
    {"\"CaptionFont\"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,\\\n"
     "  00,00,00,00,00,00,00,22,4d,00,53,00,20,00,53,00,68,00,65,00,6c,00,6c,00,20,\\\n"
     "  00,44,00,6c,00,67,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\n"
     "  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00",
     {u"CaptionFont", 3,
      [] {
          auto data = bytes({0xf5, 0xff, 0xff, 0xff, 0,    0,    0,    0,    0,    0,    0,    0,    0,
                             0,    0,    0,    0xbc, 0x02, 0,    0,    0,    0,    0,    0,    0,    0,
                             0,    0x22, 0x4d, 0,    0x53, 0,    0x20, 0,    0x53, 0,    0x68, 0,    0x65,
                             0,    0x6c, 0,    0x6c, 0,    0x20, 0,    0x44, 0,    0x6c, 0,    0x67, 0});
          // The list above gives the first 52 bytes; the remaining 40 are zero, for 92 in all.
          // That is long enough to make the line wrap with a backslash and a two-space indent.
          data.resize(92, 0);
          return data;
      }()}},
};

TEST(WineHiveValue, LinesReadAndWriteBothWays) {
    for (const auto& [line, value] : valueCases) {
        SCOPED_TRACE(line);
        const auto parsed = parseHiveValue(line);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, value);
        // Exact text is expected, so the cases also fix details such as lower-case hex digits and
        // where long data wraps.
        EXPECT_EQ(formatHiveValue(value), line);
    }
}

TEST(WineHiveValue, RawUtf8AndUnknownEscapesAreRead) {
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"\"v\"=\"\xd0\x9f\xd1\x80\xd0\xb8\"", u"При"}, // raw UTF-8 from a hand edit
        {"\"v\"=\"caf\xe9\"", u"caf\u00e9"},            // a lone high byte is Latin-1
        {R"("v"="\q\xg")", u"qxg"}, // an unknown escape is the character; \x without digits is "x"
        {R"("v"="\[a\]")", u"[a]"},
    };
    for (const auto& [line, text] : cases) {
        SCOPED_TRACE(line);
        const auto parsed = parseHiveValue(line);
        ASSERT_TRUE(parsed.has_value());
        // Just the data is compared, because the writer need not repeat such spellings: it writes
        // При as \x41f\x440\x438.
        EXPECT_EQ(parsed->data, utf16Data(text));
    }
}

TEST(WineHiveValue, MalformedLinesAreRefused) {
    // Among these are a dword with nine digits or none, a missing comma between bytes and text
    // after the closing quote. In the raw literal, \r is a backslash and a letter; the last line
    // ends in a real carriage return.
    for (const std::string line : {R"("a"="b)", R"("a"="b"x)", R"("a"=dword:123456789)", R"("a"=dword:)",
                                   R"("a"=hex:0g)", R"("a"=hex:01 02)", R"("a"=str(:"x")", R"("a"="b"\r)",
                                   "\"a\"=", R"("a"x="b")", R"(a="b")", "\"a\"=\"b\"\r"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseHiveValue(line).has_value());
    }
}

TEST(WineHive, UnchangedFilesRoundTripByteForByte) {
    // Comments, #link and #class lines, blank lines with spaces, a key without a time and a
    // missing final newline must all survive. The last file wraps after a single byte, where the
    // writer would not, so an unchanged value has to keep its source text instead of being
    // formatted again.
    const std::vector<std::string> files = {
        testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\RAGEMP")")),
        testing::hiveWith(""),
        "WINE REGISTRY Version 2\n",
        "WINE REGISTRY Version 2\n;; no keys, no final newline\n\n#arch=win64",
        "WINE REGISTRY Version 2\n\n[A] 1\n\"x\"=\"y\"\n  \t\n; a comment\n#link\n#class=\"c\"\n\n\n[B]\n",
        "WINE REGISTRY Version 2\n[A\\\\B] 1797428383\n\"x\"=hex:01,\\\n  02",
    };
    for (const auto& text : files) {
        SCOPED_TRACE(text);
        const auto hive = WineHive::parse(text);
        ASSERT_TRUE(hive.has_value()) << hive.error();
        EXPECT_EQ(hive->serialize(), text);
    }
}

TEST(WineHive, ReadsKeysAndValuesIgnoringCase) {
    const auto hive = WineHive::parse(testing::hiveWith(""));
    ASSERT_TRUE(hive.has_value());
    EXPECT_EQ(hive->keyPaths(),
              (std::vector<std::u16string>{u"Control Panel\\Desktop\\WindowMetrics",
                                           u"Control Panel\\International\\🌎🌏🌍", u"Environment",
                                           u"Software\\Test-Key", u"Software\\Wine\\Debug"}));
    EXPECT_TRUE(hive->hasKey(u"SOFTWARE\\test-key"));
    // Software appears just as the start of longer paths. A parent without a section of its own
    // does not count as a key.
    EXPECT_FALSE(hive->hasKey(u"Software"));
    const HiveValue* value = hive->findValue(u"software\\TEST-KEY", u"DW");
    ASSERT_NE(value, nullptr);
    // The lookup ignores case, but the value keeps the name as the file spells it.
    EXPECT_EQ(value->name, u"dw");
    EXPECT_EQ(hive->values(u"Software\\Test-Key").size(), 13U);
    // The empty name finds the default value, written as @= in the file.
    ASSERT_NE(hive->findValue(u"Software\\Test-Key", u""), nullptr);
    EXPECT_EQ(hive->findValue(u"Software\\Test-Key", u"")->data, utf16Data(u"default"));
}

TEST(WineHive, DamagedFilesAreRefused) {
    // A whole hive, damaged below by losing its first character, by gaining zero bytes at the end
    // or by being cut inside a string. The zero bytes are given with a length, since a string
    // built from the bare literal would stop at the first one.
    const std::string good = testing::hiveWith("");
    const std::vector<std::string> damaged = {
        "",
        "garbage\n",
        "WINE REGISTRY Version 1\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n",
        good.substr(1),
        "WINE REGISTRY Version 2\n\"x\"=\"value before any key\"\n",
        "WINE REGISTRY Version 2\n[Unterminated\n",
        "WINE REGISTRY Version 2\n[A] 12x\n",
        "WINE REGISTRY Version 2\n[A] 1\nstray text\n",
        "WINE REGISTRY Version 2\n[A] 1\n\"x\"=hex:01,\\\n",
        "WINE REGISTRY Version 2\r\n[A] 1\r\n\"x\"=\"y\"\r\n",
        good + std::string("\0\0\0", 3),
        good.substr(0, good.find("\"RelayExclude\"") + 20), // cut inside a string
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(WineHive::parse(text).has_value());
    }
}

TEST(WineHive, SettingAValueChangesOnlyItsLineAndTheKeyTime) {
    // Key A receives every successful change. Key B is there to show that a neighbour keeps its
    // values and its time.
    const std::string before =
        "WINE REGISTRY Version 2\n\n[A] 1\n#time=1\n\"b\"=\"old\"\n\"d\"=dword:00000001\n\n"
        "[B] 5\n#time=5\n\"x\"=\"y\"\n";
    auto hive = WineHive::parse(before);
    ASSERT_TRUE(hive.has_value());
    // The second argument counts units of 100 nanoseconds. The #time line holds (1797428383 +
    // 11644473600) * 10000000 + 1234567 in hex, which is 1dd8d62e818d007, while the key's own line
    // holds the whole Unix seconds.
    const HiveTime time = HiveTime::fromUnix(1797428383, 1234567);
    // Key and name differ in case from the file, so this replaces "b" and keeps the spelling
    // already there.
    ASSERT_TRUE(hive->setValue(u"a", {u"B", 1, utf16Data(u"new")}, time));
    ASSERT_TRUE(hive->setValue(u"A", {u"c", 1, utf16Data(u"")}, time)); // sorts between b and d
    ASSERT_TRUE(hive->setValue(u"A", {u"z", 1, utf16Data(u"last")}, time));
    ASSERT_TRUE(hive->setValue(u"A", {u"", 1, utf16Data(u"dflt")}, time)); // the default value sorts first
    // Setting a value does not create its key; a missing key gives false and leaves the text as it
    // was.
    EXPECT_FALSE(hive->setValue(u"Missing", {u"x", 1, utf16Data(u"")}, time));
    EXPECT_EQ(hive->serialize(),
              "WINE REGISTRY Version 2\n\n[A] 1797428383\n#time=1dd8d62e818d007\n@=\"dflt\"\n"
              "\"b\"=\"new\"\n\"c\"=\"\"\n\"d\"=dword:00000001\n\"z\"=\"last\"\n\n"
              "[B] 5\n#time=5\n\"x\"=\"y\"\n");
}

TEST(WineHive, AKeyWithoutATimeLineGetsOne) {
    // Neither seconds after the bracket nor a #time line is present, so setting a value has to add
    // both.
    auto hive = WineHive::parse("WINE REGISTRY Version 2\n[A]\n");
    ASSERT_TRUE(hive.has_value());
    ASSERT_TRUE(hive->setValue(u"A", {u"v", 4, bytes({1, 0, 0, 0})}, HiveTime::fromUnix(1700000000)));
    EXPECT_EQ(hive->serialize(),
              "WINE REGISTRY Version 2\n[A] 1700000000\n#time=1da1747c66d0000\n\"v\"=dword:00000001\n");
}

TEST(WineHive, NewKeysGoInWineOrderSeparatedByBlankLines) {
    const HiveTime time = HiveTime::fromUnix(1700000000);
    // Starts with a space because it follows the closing bracket of the key's line.
    const std::string timeLines = " 1700000000\n#time=1da1747c66d0000\n";
    struct Case {
        std::string before;
        std::u16string key;
        std::string after;
    };
    // The order ignores case: a\b goes before B, although a plain byte comparison would put it
    // after. In the last case the brackets and the backslash are escaped in the section name, and
    // the Cyrillic letter is written as \x418.
    const std::vector<Case> cases = {
        {"WINE REGISTRY Version 2\n\n#arch=win64\n", u"Software\\RAGE-MP",
         "WINE REGISTRY Version 2\n\n#arch=win64\n\n[Software\\\\RAGE-MP]" + timeLines},
        {"WINE REGISTRY Version 2\n\n[B] 1\n", u"a\\b",
         "WINE REGISTRY Version 2\n\n[a\\\\b]" + timeLines + "\n[B] 1\n"},
        {"WINE REGISTRY Version 2\n\n[A] 1\n\"x\"=\"y\"\n\n[C] 1\n", u"B",
         "WINE REGISTRY Version 2\n\n[A] 1\n\"x\"=\"y\"\n\n[B]" + timeLines + "\n[C] 1\n"},
        {"WINE REGISTRY Version 2\n\n[A] 1\n\"x\"=\"y\"\n", u"A\\Sub",
         "WINE REGISTRY Version 2\n\n[A] 1\n\"x\"=\"y\"\n\n[A\\\\Sub]" + timeLines},
        {"WINE REGISTRY Version 2\n\n[A] 1\n", u"Br[ck]et\\\x418",
         "WINE REGISTRY Version 2\n\n[A] 1\n\n[Br\\[ck\\]et\\\\\\x418]" + timeLines},
    };
    for (const auto& [before, key, after] : cases) {
        SCOPED_TRACE(before);
        auto hive = WineHive::parse(before);
        ASSERT_TRUE(hive.has_value());
        EXPECT_TRUE(hive->createKey(key, time));
        // The key exists by now, so a second call gives false, and the text compared below shows
        // that it added nothing.
        EXPECT_FALSE(hive->createKey(key, time));
        EXPECT_TRUE(hive->hasKey(key));
        EXPECT_EQ(hive->serialize(), after);
        // What was written must also be readable, above all the escaped section name.
        EXPECT_TRUE(WineHive::parse(after).has_value());
    }
}

} // namespace
} // namespace launcher::platform
