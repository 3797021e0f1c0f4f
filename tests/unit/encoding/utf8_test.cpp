/*
 * Pins down how UTF-8 is repaired, validated, read one sequence at a time and written. Each row of
 * the repair table runs through both replacement policies and the validity check, so one input
 * fixes three results that must agree. The reading table shows the same decisions for a single
 * sequence, by its code point, length and well-formedness. The last two tests are round trips,
 * from a code point to text and back, and from text to a file system path and back.
 */
#include "encoding/utf8.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace launcher::encoding {
namespace {

// The expected text with each "?" made U+FFFD, the replacement character.
std::string withReplacements(std::string_view expected) {
    // The copy goes byte by byte, so multi-byte sequences in the expected text pass through
    // unchanged. A row cannot expect a literal question mark, since each one becomes U+FFFD.
    std::string text;
    for (const char c : expected) {
        // The one-byte view points at the loop variable, which lives until the append has copied
        // it. For example "?z" gives the bytes EF BF BD 7A.
        text += c == '?' ? std::string_view("\xEF\xBF\xBD") : std::string_view(&c, 1);
    }
    return text;
}

// Every byte outside a well-formed sequence is replaced, or each maximal ill-formed subpart: the
// two differ only where an ill-formed part is longer than one byte, that is on a truncated
// sequence. Overlong forms, surrogates and values past U+10FFFF fail at their second byte at the
// latest, so both replace them byte by byte. In the expected texts "?" stands for U+FFFD.
TEST(Utf8, TheTwoReplacementPolicies) {
    const struct {
        std::string_view name;
        // A view made from a literal ends at the first zero byte, so a row holding NUL would need
        // an explicit length. A hex escape also runs on through following hex digits: "\x82z"
        // works only because z is not one.
        std::string_view bytes;
        std::string_view eachByte;
        std::string_view eachSubpart;
    } cases[] = {
        {"empty", "", "", ""},
        {"well-formed, one to four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"the edges of the ranges", "\x7F\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         "\x7F\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         "\x7F\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        {"truncated two-byte", "\xC3", "?", "?"},
        {"truncated three-byte", "\xE2\x82", "??", "?"},
        {"truncated three-byte before ASCII", "\xE2\x82z", "??z", "?z"},
        {"truncated four-byte", "\xF0\x9F\x98", "???", "?"},
        {"truncated four-byte before a lead", "\xF0\x9F\xC3\xA9", "??\xC3\xA9", "?\xC3\xA9"},
        {"overlong two-byte", "\xC0\xAF", "??", "??"},
        {"overlong three-byte", "\xE0\x80\xAF", "???", "???"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", "????", "????"},
        {"surrogate", "\xED\xA0\x80", "???", "???"},
        {"surrogate pair, each half encoded", "\xED\xA0\xBD\xED\xB8\x80", "??????", "??????"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "????", "????"},
        {"lead byte past F4", "\xF5\x80\x80\x80", "????", "????"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", "?????", "?????"},
        {"lone continuation bytes", "\x80\xBF", "??", "??"},
        {"FE and FF", "\xFE\xFF", "??", "??"},
        // The example of the Unicode standard, section 3.9 (table 3-8).
        {"Unicode's table 3-8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a??????b?c??d",
         "a???b?c??d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In F0 9F C3 A9 the lead C3 cannot continue the sequence begun by F0 9F. This policy
        // writes two replacements for those two bytes, the next one writes a single one, and both
        // keep C3 A9.
        EXPECT_EQ(repairUtf8(c.bytes, InvalidUtf8::EachByteReplaced), withReplacements(c.eachByte));
        EXPECT_EQ(repairUtf8(c.bytes, InvalidUtf8::EachSubpartReplaced), withReplacements(c.eachSubpart));
        // No input contains "?", so the expected text equals the input exactly when nothing had to
        // be replaced, which is what valid means here.
        EXPECT_EQ(isValidUtf8(c.bytes), c.eachByte == c.bytes);
    }
}

TEST(Utf8, ReadsOneSequenceOrItsMaximalIllFormedSubpart) {
    const struct {
        std::string_view bytes;
        char32_t codePoint;
        // For an ill-formed row this is the size of the maximal subpart: 2 for E2 82, but 1 for E0
        // 80 80, because 80 may not follow E0. Bytes after the sequence, such as the "z", are not
        // counted.
        std::size_t length;
        bool wellFormed;
    } cases[] = {
        {"A", U'A', 1, true},
        {"\xC3\xA9z", U'\u00E9', 2, true},
        {"\xE2\x82\xAC", U'\u20AC', 3, true},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"\xE2\x82", 0, 2, false},
        {"\xE2\x82z", 0, 2, false},
        {"\xF0\x9F\x98", 0, 3, false},
        {"\xE0\x80\x80", 0, 1, false},
        {"\xED\xA0\x80", 0, 1, false},
        {"\xF4\x90\x80\x80", 0, 1, false},
        {"\xC1\xBF", 0, 1, false},
        {"\x80", 0, 1, false},
    };
    for (const auto& c : cases) {
        const Utf8Sequence sequence = readUtf8(c.bytes, 0);
        EXPECT_EQ(sequence.codePoint, c.codePoint) << c.bytes;
        EXPECT_EQ(sequence.length, c.length) << c.bytes;
        EXPECT_EQ(sequence.wellFormed, c.wellFormed) << c.bytes;
    }
}

TEST(Utf8, AppendedCodePointsReadBack) {
    // The values sit on both sides of each change in encoded length (7F/80, 7FF/800, FFFF/10000)
    // and of the surrogate gap (D7FF/E000), plus the lowest and highest code point.
    for (const char32_t codePoint : {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000',
                                     U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
        std::string text;
        appendUtf8(text, codePoint);
        const Utf8Sequence sequence = readUtf8(text, 0);
        // Streaming a char32_t into a narrow stream is deleted since C++20, hence the cast to a
        // number.
        EXPECT_TRUE(sequence.wellFormed) << static_cast<unsigned>(codePoint);
        EXPECT_EQ(sequence.codePoint, codePoint);
        // Equal sizes show that the append wrote one sequence and nothing after it.
        EXPECT_EQ(sequence.length, text.size());
    }
}

TEST(Utf8Path, PathsAreUtf8TextOnEverySystem) {
    const std::string text = "folder/\xD0\x98\xD0\xBC\xD1\x8F \xF0\x9F\x98\x80.txt";
    const std::filesystem::path path = pathFromUtf8(text);
    // Looking at the path itself, through u8string, keeps two opposite conversion mistakes from
    // cancelling out in the round trip below.
    EXPECT_TRUE(path.filename().u8string() == u8"Имя 😀.txt");
    EXPECT_EQ(pathToUtf8(path), text);
}

} // namespace
} // namespace launcher::encoding
