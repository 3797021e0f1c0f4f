/*
 * Covers the way of a page's request headers to the network: which ones are forbidden, how a list
 * is checked and filtered, and what is then added to it. The check either returns the cleaned list
 * or one error for the whole list. Completion works on a given list and appends what the method,
 * the body, the origin and the user agent call for.
 */
#include "net/fetch_headers.hpp"

#include <gtest/gtest.h>

namespace launcher::net {
namespace {

// Names are matched without regard to case. For the method override headers the value decides:
// "get, TRACE" is forbidden for one entry of its list, while "PATCH" passes.
TEST(FetchHeaders, ForbiddenRequestHeaders) {
    const struct {
        std::string_view name;
        std::string_view value;
        bool forbidden;
    } cases[] = {
        {"Host", "evil.example", true},
        {"host", "evil.example", true},
        {"Content-Length", "5", true},
        {"Transfer-Encoding", "chunked", true},
        {"Cookie", "a=b", true},
        {"Origin", "https://evil.example", true},
        {"Referer", "https://evil.example/", true},
        {"Accept-Encoding", "gzip", true},
        {"Connection", "close", true},
        {"Proxy-Authorization", "Basic eA==", true},
        {"sec-fetch-mode", "cors", true},
        {"X-HTTP-Method-Override", "get, TRACE", true},
        {"X-Method-Override", "connect", true},
        {"X-HTTP-Method-Override", "PATCH", false},
        {"Accept", "application/json", false},
        {"Content-Type", "application/json", false},
        {"Range", "bytes=0-9", false},
        {"Authorization", "Bearer x", false},
        {"User-Agent", "page/1", false},
        {"Proxy", "x", false}, // only the "Proxy-" prefix is reserved
    };
    for (const auto& [name, value, forbidden] : cases) {
        EXPECT_EQ(isForbiddenRequestHeader(name, value), forbidden) << name << ": " << value;
    }
}

TEST(FetchHeaders, CheckKeepsValidHeadersInOrderAndDropsForbiddenOnes) {
    const auto checked = checkRequestHeaders(
        {{"X-One", " 1 "}, {"Host", "evil.example"}, {"Accept", "*/*"}, {"Cookie", "a=b"}, {"X-Empty", ""}});
    ASSERT_TRUE(checked.has_value());
    // The blanks around "1" are trimmed, and an empty value is kept as a valid one.
    EXPECT_EQ(*checked, (HeaderList{{"X-One", "1"}, {"Accept", "*/*"}, {"X-Empty", ""}}));
}

TEST(FetchHeaders, CheckRefusesInvalidNamesAndValues) {
    const struct {
        // Owns its strings, so a value may contain a zero byte. The explicit length in that row
        // matters, since without it the literal would end at "a" and be valid.
        Header header;
        std::string_view error;
    } cases[] = {
        {{"Bad Name", "x"}, "invalid header name: Bad Name"},
        {{"", "x"}, "invalid header name: "},
        {{"X:Colon", "x"}, "invalid header name: X:Colon"},
        {{"X-Test", "a\r\nInjected: 1"}, "invalid value for header X-Test"},
        {{"X-Test", std::string("a\0b", 3)}, "invalid value for header X-Test"},
        {{"Host", "a\nb"}, "invalid value for header Host"}, // checked before being dropped
    };
    for (const auto& [header, error] : cases) {
        // The valid header in front shows that one bad entry refuses the whole list.
        const auto checked = checkRequestHeaders({{"Accept", "*/*"}, header});
        ASSERT_FALSE(checked.has_value()) << header.first;
        EXPECT_EQ(checked.error(), error);
    }
}

TEST(FetchHeaders, CompletionAddsWhatTheClientDecides) {
    const std::string_view origin = "tarvel://localhost";
    const std::string_view agent = "tarvel-launcher-http/1.0.1";
    const struct {
        HeaderList given;
        std::string_view method;
        bool hasBody;
        // Compared in order: the given headers come first, then the additions. Content-Length 0
        // appears for POST and PUT without a body, but not for GET or DELETE. A range request also
        // asks for the identity encoding.
        HeaderList expected;
    } cases[] = {
        {{}, "GET", false, {{"User-Agent", std::string(agent)}, {"Origin", std::string(origin)}}},
        {{},
         "POST",
         false,
         {{"Content-Length", "0"}, {"User-Agent", std::string(agent)}, {"Origin", std::string(origin)}}},
        {{},
         "PUT",
         false,
         {{"Content-Length", "0"}, {"User-Agent", std::string(agent)}, {"Origin", std::string(origin)}}},
        {{}, "POST", true, {{"User-Agent", std::string(agent)}, {"Origin", std::string(origin)}}},
        {{}, "DELETE", false, {{"User-Agent", std::string(agent)}, {"Origin", std::string(origin)}}},
        {{{"range", "bytes=0-1"}},
         "GET",
         false,
         {{"range", "bytes=0-1"},
          {"Accept-Encoding", "identity"},
          {"User-Agent", std::string(agent)},
          {"Origin", std::string(origin)}}},
        {{{"user-agent", "page/2"}},
         "GET",
         false,
         {{"user-agent", "page/2"}, {"Origin", std::string(origin)}}},
    };
    for (const auto& [given, method, hasBody, expected] : cases) {
        // Given names are found whatever their case, so "user-agent" keeps its spelling and its
        // value and no second User-Agent is added.
        EXPECT_EQ(completeRequestHeaders(given, {method, hasBody, origin, agent}), expected) << method;
    }
}

} // namespace
} // namespace launcher::net
