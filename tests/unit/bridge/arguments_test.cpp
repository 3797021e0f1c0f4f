#include "bridge/arguments.hpp"

#include <gtest/gtest.h>

namespace launcher::bridge {
namespace {

// A number reads the same whether the JSON holds it signed (as built in code) or unsigned (as
// parsed from the page); only a float or a value out of range is refused.
TEST(Arguments, IntegersReadAlikeInEitherStorageAndOnlyWithinRange) {
    const ArgumentRule port{.command = "connect", .key = "port"};
    const struct {
        nlohmann::json value;
        std::optional<std::uint16_t> read; // nullopt: refused with `reason`
        const char* reason;
    } cases[] = {
        {nlohmann::json(std::int64_t{5}), 5, nullptr},
        {nlohmann::json::parse("5"), 5, nullptr},
        {nlohmann::json(std::int64_t{65535}), 65535, nullptr},
        {nlohmann::json(std::int64_t{65536}), std::nullopt, "invalid value: integer `65536`, expected u16"},
        {nlohmann::json::parse("65536"), std::nullopt, "invalid value: integer `65536`, expected u16"},
        {nlohmann::json(std::int64_t{-1}), std::nullopt, "invalid value: integer `-1`, expected u16"},
        {nlohmann::json(5.0), std::nullopt, "invalid type: floating point `5.0`, expected u16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        const auto read = readArg<std::uint16_t>(nlohmann::json{{"port", c.value}}, port);
        if (c.read) {
            EXPECT_EQ(read, *c.read);
        } else {
            EXPECT_EQ(read, std::unexpected(invalidArgsText("port", "connect", c.reason)));
        }
    }
}

} // namespace
} // namespace launcher::bridge
