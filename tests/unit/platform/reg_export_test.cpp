/*
 * Checks the reader that turns the bytes of a `reg export` file and a key path into a list of
 * values. One shared export text is encoded as UTF-16 and parsed for different keys, and the
 * result is compared as a whole vector, so the order in the file matters as well as name, type and
 * data. A second test feeds inputs that must give an error instead of a list.
 */
#include "platform/posix/reg_export.hpp"

#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

std::string utf16leWithBom(std::u16string_view text) {
    // The byte order mark U+FEFF, low byte first.
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : text) {
        // Low byte before high byte: Ж is U+0416 and becomes 16 04.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::vector<std::uint8_t> raw(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int value : values) {
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

// What Wine 8's `reg export HKCU\Software\RAGE-MP` wrote for a key holding the hive's line shapes.
const std::u16string exported =
    u"Windows Registry Editor Version 5.00\r\n\r\n"
    u"[HKEY_CURRENT_USER\\Software\\RAGE-MP]\r\n"
    u"@=\"default\"\r\n"
    u"\"bs\"=\"a\\\\\\\\b\\\\\"\r\n"
    u"\"dw\"=dword:00000005\r\n"
    u"\"empty\"=\"\"\r\n"
    u"\"esc\"=\"Ж1b\tq\\n\uf600 😀\"\r\n"
    u"\"exp\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,78,00,00,00\r\n"
    u"\"lone\"=\"a\xd800"
    u"b\"\r\n"
    u"\"multi\"=hex(7):6f,00,6e,00,65,00,00,00,74,00,77,00,6f,00,00,00,00,00\r\n"
    u"\"na\\\"me\\\\=x\"=dword:55667788\r\n"
    u"\"oct\"=\"\x01\x01"
    u"2\"\r\n"
    u"\"rage_path\"=\"C:\\\\Игры\\\\RAGE \\\"q\\\"\"\r\n"
    u"\"long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
    u"  17,18\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\RAGE-MP\\Sub]\r\n"
    u"\"x\"=\"y\"\r\n\r\n";

TEST(RegExport, ReadsTheValuesOfTheNamedKeyOnly) {
    // The key is asked for in lower case while the export spells it in mixed case, so the match
    // must ignore case.
    const auto values = parseRegExport(utf16leWithBom(exported), u"hkey_current_user\\software\\rage-mp");
    ASSERT_TRUE(values.has_value()) << values.error();
    // Numbers are stored low byte first, so dword:00000005 is 5, 0, 0, 0. String data ends with a
    // zero unit, which is why the empty string is two zero bytes and not an empty vector.
    const std::vector<HiveValue> expected = {
        {u"", 1, hiveStringData(u"default")},
        {u"bs", 1, hiveStringData(u"a\\\\b\\")},
        {u"dw", 4, raw({5, 0, 0, 0})},
        {u"empty", 1, raw({0, 0})},
        {u"esc", 1, hiveStringData(u"Ж1b\tq\n\uf600 😀")},
        {u"exp", 2, hiveStringData(u"%TEMP%\\x")},
        {u"lone", 1,
         hiveStringData(u"a\xd800"
                        u"b")},
        {u"multi", 7, hiveStringData(std::u16string(u"one\0two\0", 8))},
        {u"na\"me\\=x", 4, raw({0x88, 0x77, 0x66, 0x55})},
        {u"oct", 1,
         hiveStringData(u"\x01\x01"
                        u"2")},
        {u"rage_path", 1, hiveStringData(u"C:\\Игры\\RAGE \"q\"")},
        {u"long", 3,
         raw({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})},
    };
    EXPECT_EQ(*values, expected);

    const auto sub = parseRegExport(utf16leWithBom(exported), u"HKEY_CURRENT_USER\\Software\\RAGE-MP\\Sub");
    ASSERT_TRUE(sub.has_value());
    EXPECT_EQ(*sub, (std::vector<HiveValue>{{u"x", 1, hiveStringData(u"y")}}));
    // A key the export does not hold gives an empty list, not an error.
    EXPECT_TRUE(parseRegExport(utf16leWithBom(exported), u"HKEY_CURRENT_USER\\Other")->empty());
}

TEST(RegExport, RefusesWhatIsNotAnExport) {
    // The input cut to nine bytes is the mark, three whole units and half of a fourth. The last
    // input has a good header and key, but its string has no closing quote.
    const std::vector<std::string> inputs = {
        "",
        "Windows Registry Editor Version 5.00\r\n",                               // not UTF-16
        utf16leWithBom(u"REGEDIT4\r\n"),                                          // another format
        utf16leWithBom(u"Windows Registry Editor Version 5.00\r\n").substr(0, 9), // odd length
        utf16leWithBom(u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\"=\"b\r\n"),
    };
    for (const auto& input : inputs) {
        EXPECT_FALSE(parseRegExport(input, u"HKEY_CURRENT_USER\\K").has_value());
    }
}

} // namespace
} // namespace launcher::platform
