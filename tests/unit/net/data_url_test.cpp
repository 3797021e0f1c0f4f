/*
 * Checks the decoding of data URLs with two tables, one of accepted URLs with their media type and
 * body, one of refused URLs with the exact error text. Both go through the same decoder, whose
 * result holds either the decoded parts or the message.
 */
#include "net/data_url.hpp"

#include <gtest/gtest.h>
#include <string>

namespace launcher::net {
namespace {

std::string text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(DataUrl, DecodesTypeAndBody) {
    const struct {
        std::string_view url;
        // A missing type, or one without a slash such as "bogus", gives the full default, while a
        // lone charset parameter is kept behind text/plain. The Base64 marker is cut off together
        // with the blanks before it.
        std::string_view mimeType;
        std::string body;
    } cases[] = {
        {"data:,Hello%2C%20World", "text/plain;charset=US-ASCII", "Hello, World"},
        {"data:text/plain;base64,SGVsbG8=", "text/plain", "Hello"},
        {"data:;base64,SGVsbG8", "text/plain;charset=US-ASCII", "Hello"}, // padding may be left out
        {"data:;charset=utf-8;base64,SGk=", "text/plain;charset=utf-8", "Hi"},
        {"data:application/json,%5B%5D#fragment", "application/json", "[]"},
        {"DATA:text/html;  BaSe64,PGI+", "text/html", "<b>"},
        {"data:image/png;base64,iVBO Rw%0AoK", "image/png", "\x89PNG\n\n"}, // whitespace is skipped
        {"data:text/plain;charset=utf-8,%D0%BF", "text/plain;charset=utf-8", "\xd0\xbf"},
        {"data:bogus,x", "text/plain;charset=US-ASCII", "x"},
        {"data:text/plain;base64x,abc", "text/plain;base64x", "abc"}, // not the marker
        {"data:,", "text/plain;charset=US-ASCII", ""},
        {"data:,%zz%4", "text/plain;charset=US-ASCII", "%zz%4"}, // broken escapes stay as they are
    };
    for (const auto& [url, mimeType, body] : cases) {
        const auto decoded = decodeDataUrl(url);
        // Fatal, because the lines below use the value. The streamed error is read only when the
        // check fails, that is when there is one.
        ASSERT_TRUE(decoded.has_value()) << url << ": " << decoded.error();
        EXPECT_EQ(decoded->mimeType, mimeType) << url;
        EXPECT_EQ(text(decoded->body), body) << url;
    }
}

TEST(DataUrl, RefusesWhatCannotBeDecoded) {
    const struct {
        // Padding may be absent but not wrong: "SGVsbG8" needs one "=", so three are refused. A
        // single "A" carries six bits, too few for a byte.
        std::string_view url;
        std::string_view error;
    } cases[] = {
        {"data:text/plain", "invalid data URL: no comma after the media type"},
        {"data:;base64,SGVsbG8=!", "invalid data URL: the body is not valid Base64"},
        {"data:;base64,A", "invalid data URL: the body is not valid Base64"},
        {"data:;base64,SGVsbG8===", "invalid data URL: the body is not valid Base64"},
        {"https://example.invalid/", "not a data URL"},
    };
    for (const auto& [url, error] : cases) {
        const auto decoded = decodeDataUrl(url);
        ASSERT_FALSE(decoded.has_value()) << url;
        EXPECT_EQ(decoded.error(), error) << url;
    }
}

} // namespace
} // namespace launcher::net
