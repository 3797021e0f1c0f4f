#include "encoding/base64.hpp"
#include "encoding/percent.hpp"
#include "encoding/text.hpp"

#include <gtest/gtest.h>
#include <numeric>

namespace launcher::encoding {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, DecodesWithAndWithoutPaddingAndRefusesWhatNoEncodingMakes) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> decoded;
    };
    // A lone "Z" carries six bits, too few for a byte. Padding may be left out, but not miscounted
    // or put in front, and the URL alphabet's "-" and "_" are refused like a space.
    for (const Case& c :
         {Case{"", ""}, Case{"Zg==", "f"}, Case{"Zg", "f"}, Case{"Zm8=", "fo"}, Case{"Zm8", "fo"},
          Case{"Zm9v", "foo"}, Case{"Zm9vYg", "foob"}, Case{"Z", std::nullopt}, Case{"Zm9v!", std::nullopt},
          Case{"Zm 9v", std::nullopt}, Case{"Zg===", std::nullopt}, Case{"=Zg=", std::nullopt},
          Case{"Zm9v-_", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        const auto decoded = decodeBase64(c.text);
        ASSERT_EQ(decoded.has_value(), c.decoded.has_value());
        if (decoded) {
            EXPECT_EQ(*decoded, bytesOf(*c.decoded));
        }
    }
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    // The lengths 0, 85, 170 and 255 leave remainders of 0, 1, 2 and 0 when divided by three,
    // which gives endings with none, two, one and no padding characters.
    for (std::size_t length = 0; length <= all.size(); length += 85) {
        const std::span<const std::uint8_t> part(all.data(), length);
        const std::string text = encodeBase64(part);
        EXPECT_EQ(text.size() % 4, 0U);
        EXPECT_EQ(decodeBase64(text), std::vector<std::uint8_t>(part.begin(), part.end()));
    }
}

TEST(Percent, DecodesOnlyCompleteEscapes) {
    struct Case {
        std::string_view text;
        std::string_view decoded;
    };
    // In "%%41" the first percent sign has no two digits after it and stays, then "%41" becomes
    // "A". The last row gives its length, because a view made from a plain literal would end at
    // the zero byte.
    for (const Case& c : {Case{"%5Fapp", "_app"}, Case{"%5fapp", "_app"}, Case{"%", "%"}, Case{"%4", "%4"},
                          Case{"%zz", "%zz"}, Case{"a%41", "aA"}, Case{"%%41", "%A"},
                          Case{"%D0%96", "\xD0\x96"}, Case{"%00", std::string_view("\0", 1)}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentDecode(c.text), c.decoded);
    }
}

TEST(HexDigit, OnlyAsciiHexadecimalDigitsHaveAValue) {
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('a'), 10);
    EXPECT_EQ(hexDigitValue('F'), 15);
    EXPECT_EQ(hexDigitValue('g'), -1);
    EXPECT_EQ(hexDigitValue('\xB0'), -1);
    EXPECT_EQ(hexDigitValue(u'f'), 15);
    EXPECT_EQ(hexDigitValue(u'\uFF10'), -1); // a full-width digit
    // Cut to eight bits this would be 0x41, the letter "A", and pass for a digit.
    EXPECT_EQ(hexDigitValue(u'\u0141'), -1); // 'A' + 0x100
    EXPECT_TRUE(isHexDigit('c'));
    EXPECT_FALSE(isHexDigit(':'));
}

// Each set escapes control characters, DEL and every byte past ASCII; they differ in printable
// ASCII only. The row of a set shows which printable characters it escapes.
TEST(Percent, EncodesEveryByteOutsideItsUnescapedSet) {
    // All printable punctuation, with only the first and last of the digits and of each letter
    // range.
    constexpr std::string_view printable = " !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~";
    const struct {
        Unescaped set;
        // The path set escapes the backtick and both braces, the fragment set only the backtick of
        // these, and the query set none of them but the apostrophe.
        std::string_view encoded;
    } cases[] = {
        {Unescaped::UnreservedAndSlash,
         "%20%21%22%23%24%25%26%27%28%29%2A%2B%2C-./09%3A%3B%3C%3D%3E%3F%40AZ%5B%5C%5D%5E_%60az%7B%7C%7D~"},
        {Unescaped::PrintableExceptPlus, " !\"#$%&'()*%2B,-./09:;<=>?@AZ[\\]^_`az{|}~"},
        {Unescaped::UrlPath, "%20!%22#$%&'()*+,-./09:;%3C=%3E?@AZ[\\]^_%60az%7B|%7D~"},
        {Unescaped::UrlQuery, "%20!%22#$%&%27()*+,-./09:;%3C=%3E?@AZ[\\]^_`az{|}~"},
        {Unescaped::UrlFragment, "%20!%22#$%&'()*+,-./09:;%3C=%3E?@AZ[\\]^_%60az{|}~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.set));
        EXPECT_EQ(percentEncode(printable, c.set), c.encoded);
        EXPECT_EQ(percentEncode(std::string_view("\0\x1F\x7F\x80\xC3\xA9\xFF", 7), c.set),
                  "%00%1F%7F%80%C3%A9%FF");
        // Only the first set escapes "%" itself. The text still reads back under the others
        // because its "%" is followed by "&", which starts no escape.
        EXPECT_EQ(percentDecode(percentEncode(printable, c.set)), printable);
    }
    // A version in a feed address: build metadata's "+" is escaped, the rest of the text stays.
    EXPECT_EQ(percentEncode("1.0.1", Unescaped::PrintableExceptPlus), "1.0.1");
    EXPECT_EQ(percentEncode("1.0.1+build5", Unescaped::PrintableExceptPlus), "1.0.1%2Bbuild5");
    EXPECT_EQ(percentEncode("1.0.1-\xC3\xA9", Unescaped::PrintableExceptPlus), "1.0.1-%C3%A9");
    EXPECT_EQ(percentEncode(std::string("\x00\x1F\x7F~ ", 5), Unescaped::PrintableExceptPlus), "%00%1F%7F~ ");
}

TEST(AsciiCase, OnlyAsciiLettersAndDigitsAreLettersAndDigits) {
    EXPECT_TRUE(isAsciiLetter('a'));
    EXPECT_TRUE(isAsciiLetter('Z'));
    // The characters just before and after the two letter ranges, where an off-by-one bound would
    // show.
    EXPECT_FALSE(isAsciiLetter('@'));
    EXPECT_FALSE(isAsciiLetter('['));
    EXPECT_FALSE(isAsciiLetter('`'));
    EXPECT_FALSE(isAsciiLetter('{'));
    EXPECT_FALSE(isAsciiLetter('\xE9'));
    EXPECT_TRUE(isAsciiDigit('0'));
    EXPECT_TRUE(isAsciiDigit('9'));
    EXPECT_FALSE(isAsciiDigit('/'));
    EXPECT_FALSE(isAsciiDigit(':'));
    EXPECT_FALSE(isAsciiDigit('\xB2'));
}

// Only A-Z fold: a locale's own rules (a Turkish dotless i, Cyrillic capitals) never apply.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(toAsciiLower("HTTPS://Launcher.TARVEL.invalid/@[`{"), "https://launcher.tarvel.invalid/@[`{");
    EXPECT_EQ(toAsciiLower("\xC3\x89\xD0\x96Z"), "\xC3\x89\xD0\x96z");
    EXPECT_TRUE(equalsIgnoringAsciiCase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("Content-Length", "Content-Length "));
    // These differ by 0x20 exactly as "A" and "a" do, so folding by that bit alone would call them
    // equal.
    EXPECT_FALSE(equalsIgnoringAsciiCase("@", "`"));
    EXPECT_TRUE(equalsIgnoringAsciiCase(u".EXE", u".exe"));
    EXPECT_FALSE(equalsIgnoringAsciiCase(u"\u0416", u"\u0436"));
    EXPECT_FALSE(equalsIgnoringAsciiCase(u"[", u"{"));
    EXPECT_TRUE(startsWithIgnoringAsciiCase("<!DOCTYPE html>", "<!doctype"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("<!DOC", "<!doctype"));
    // Upper-case forms order "_" after the letters, as Wine orders registry names.
    EXPECT_GT(toAsciiUpper(u'_'), toAsciiUpper(u'a'));
    EXPECT_EQ(toAsciiUpper(u'\u0436'), u'\u0436');
}

TEST(Text, ReplaceAllNeverSearchesAReplacementAgain) {
    struct Case {
        std::string_view text, from, to, replaced;
    };
    for (const Case& c :
         {Case{"a{{v}}b{{v}}", "{{v}}", "1.0", "a1.0b1.0"}, Case{"aaa", "a", "aa", "aaaaaa"},
          Case{"\"x\"", "\"", "\"\"", "\"\"x\"\""}, Case{"none", "x", "y", "none"}, Case{"", "x", "y", ""}}) {
        SCOPED_TRACE(c.text);
        std::string text(c.text);
        replaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.replaced);
    }
}

} // namespace
} // namespace launcher::encoding
