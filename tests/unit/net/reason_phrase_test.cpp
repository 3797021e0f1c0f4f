/*
 * Checks the text for HTTP status codes under two sets of names, the current one and the one
 * before RFC 9110. The lookup comes in two forms that must agree: one gives a fallback text for an
 * unknown code, the other an empty optional.
 */
#include "net/reason_phrase.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace launcher::net {
namespace {

TEST(ReasonPhrase, StandardCodesHaveTheirPhraseOthersTheUnknownText) {
    const struct {
        unsigned status;
        std::string_view phrase;
    } cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {204, "No Content"},
        {206, "Partial Content"},
        {301, "Moved Permanently"},
        {308, "Permanent Redirect"},
        {404, "Not Found"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {511, "Network Authentication Required"},
        {0, "<unknown status code>"},
        {199, "<unknown status code>"},
        {306, "<unknown status code>"},
        {599, "<unknown status code>"},
        {1000, "<unknown status code>"},
    };
    // The codes in this table read the same in both sets, so each row must hold for both.
    for (const ReasonPhrases names : {ReasonPhrases::Rfc9110, ReasonPhrases::BeforeRfc9110}) {
        for (const auto& [status, phrase] : cases) {
            EXPECT_EQ(reasonPhrase(status, names), phrase) << status;
            // The optional is empty exactly where the other function falls back to its unknown
            // text.
            EXPECT_EQ(standardReasonPhrase(status, names).has_value(), phrase != "<unknown status code>")
                << status;
        }
    }
}

TEST(ReasonPhrase, TheNamesBeforeRfc9110DifferInThreeCodes) {
    const struct {
        unsigned status;
        std::string_view rfc9110;
        std::string_view beforeRfc9110;
    } cases[] = {
        {412, "Precondition Failed", "Precondition Failed"},
        {413, "Content Too Large", "Payload Too Large"},
        {418, "<unknown status code>", "I'm a teapot"},
        {422, "Unprocessable Content", "Unprocessable Entity"},
        {423, "Locked", "Locked"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reasonPhrase(c.status, ReasonPhrases::Rfc9110), c.rfc9110) << c.status;
        EXPECT_EQ(reasonPhrase(c.status, ReasonPhrases::BeforeRfc9110), c.beforeRfc9110) << c.status;
    }
}

} // namespace
} // namespace launcher::net
