/*
 * Converts between UTF-16 and UTF-8 in both directions, strictly and with replacement. Malformed
 * text gives no result in the strict functions, and the validity check must agree with them.
 */
#include "encoding/utf16.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace launcher::encoding {
namespace {

TEST(Utf16, ConvertsBothWays) {
    for (const std::u16string& text : std::vector<std::u16string>{
             u"", u"ascii", u"Привет, мир", u"😀 \uffff \u0800", std::u16string(u"a\0b", 3)}) {
        const auto utf8 = utf16ToUtf8(text);
        ASSERT_TRUE(utf8.has_value());
        EXPECT_EQ(utf8ToUtf16(*utf8), text);
        EXPECT_TRUE(isValidUtf16(text));
    }
    // Fixed bytes, because two errors that cancel out would survive the round trip.
    EXPECT_EQ(utf16ToUtf8(u"Ж😀"), "\xd0\x96\xf0\x9f\x98\x80");
}

TEST(Utf16, RefusesMalformedText) {
    // The last text is split into two literals, since "b" would otherwise be read as part of the
    // hex escape.
    for (const std::u16string text : {u"\xd800", u"a\xdc00", u"\xd800\xd800",
                                      u"\xdbff"
                                      u"b"}) {
        EXPECT_FALSE(utf16ToUtf8(text).has_value());
        EXPECT_FALSE(isValidUtf16(text));
    }
    for (const std::string text :
         {"\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\xff"}) {
        EXPECT_FALSE(utf8ToUtf16(text).has_value());
    }
}

TEST(Utf16, LossyConversionReplacesOnlyUnpairedSurrogates) {
    // In the last row the first high half has no partner, while the second joins the low half
    // after it into U+10000.
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"Ж😀", "Ж😀"},
        {u"a\xd800", "a\uFFFD"},
        {u"\xdc00\xd83d\xde00\xd800", "\uFFFD😀\uFFFD"},
        {u"\xd800\xd800\xdc00", "\uFFFD\U00010000"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(utf16ToUtf8Lossy(text), expected);
    }
}

} // namespace
} // namespace launcher::encoding
