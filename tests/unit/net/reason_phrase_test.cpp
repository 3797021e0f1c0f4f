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
    for (const auto& [status, phrase] : cases) {
        EXPECT_EQ(reasonPhrase(status), phrase) << status;
        EXPECT_EQ(standardReasonPhrase(status).has_value(), phrase != "<unknown status code>") << status;
    }
}

} // namespace
} // namespace launcher::net
