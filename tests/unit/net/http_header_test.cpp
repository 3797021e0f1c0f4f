#include "net/http_header.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string_view>

namespace launcher::net {
namespace {

TEST(ContentLength, OnlyAPlainUnsignedDecimalThatFitsIn64BitsCounts) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::string_view value;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {"0", 0},
        {"1234", 1234},
        {"1048576", 1048576},
        {"+1234", 1234},
        {"+5", 5},
        {"007", 7},
        {"18446744073709551615", max},
        {"18446744073709551616", std::nullopt}, // one more than fits
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"-1", std::nullopt},
        {"1 2", std::nullopt}, // a blank is not visible ASCII
        {" 5", std::nullopt},
        {"\t12", std::nullopt}, // a tab is allowed in the value but is not a digit
        {"12\t", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"1,2", std::nullopt},
        {"\xd9\xa1", std::nullopt}, // a digit outside ASCII
        {"5\xC3\xA9", std::nullopt},
        {std::string_view("1\0", 2), std::nullopt},
    };
    for (const auto& [value, length] : cases) {
        EXPECT_EQ(parseContentLength(value), length) << '"' << value << '"';
    }
}

} // namespace
} // namespace launcher::net
