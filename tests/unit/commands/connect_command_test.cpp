#include "commands/connect_command.hpp"

#include <gtest/gtest.h>

namespace launcher::commands {
namespace {

TEST(ConnectArgs, DecodesIpAndPortWithTheReadersTexts) {
    const struct {
        const char* args;
        const char* error; // nullptr: accepted
        const char* ip;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {R"({"ip":"s1.example"})", nullptr, "s1.example", std::nullopt},
        {R"({"ip":"s1.example","port":null})", nullptr, "s1.example", std::nullopt},
        {R"({"ip":"s1.example","port":0})", nullptr, "s1.example", 0},
        {R"({"ip":"s1.example","port":65535})", nullptr, "s1.example", 65535},
        {R"({"ip":"","extra":[1,2],"Port":3,"IP":"x"})", nullptr, "", std::nullopt},
        {R"({"ip":"h:22005"})", nullptr, "h:22005", std::nullopt},
        {R"({})",
         "invalid args `ip` for command `connect`: command connect missing required key ip",
         nullptr,
         {}},
        {R"({"port":1})",
         "invalid args `ip` for command `connect`: command connect missing required key ip",
         nullptr,
         {}},
        {R"([])",
         "invalid args `ip` for command `connect`: command connect missing required key ip",
         nullptr,
         {}},
        {R"(null)",
         "invalid args `ip` for command `connect`: command connect missing required key ip",
         nullptr,
         {}},
        {R"({"ip":5})",
         "invalid args `ip` for command `connect`: invalid type: integer `5`, expected a string",
         nullptr,
         {}},
        {R"({"ip":null})",
         "invalid args `ip` for command `connect`: invalid type: null, expected a string",
         nullptr,
         {}},
        {R"({"ip":["a"]})",
         "invalid args `ip` for command `connect`: invalid type: sequence, expected a string",
         nullptr,
         {}},
        {R"({"ip":5,"port":"x"})",
         "invalid args `ip` for command `connect`: invalid type: integer `5`, expected a string",
         nullptr,
         {}},
        {R"({"ip":"a","port":70000})",
         "invalid args `port` for command `connect`: invalid value: integer `70000`, expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":-1})",
         "invalid args `port` for command `connect`: invalid value: integer `-1`, expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":22005.5})",
         "invalid args `port` for command `connect`: invalid type: floating point `22005.5`, expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":22005.0})",
         "invalid args `port` for command `connect`: invalid type: floating point `22005.0`, expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":"x"})",
         "invalid args `port` for command `connect`: invalid type: string \"x\", expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":"22005"})",
         "invalid args `port` for command `connect`: invalid type: string \"22005\", expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":true})",
         "invalid args `port` for command `connect`: invalid type: boolean `true`, expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":{}})",
         "invalid args `port` for command `connect`: invalid type: map, expected u16",
         nullptr,
         {}},
        {R"({"ip":"a","port":18446744073709551615})",
         "invalid args `port` for command `connect`: invalid value: integer `18446744073709551615`, expected "
         "u16",
         nullptr,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto args = decodeConnectArgs(nlohmann::json::parse(c.args));
        if (c.error != nullptr) {
            ASSERT_FALSE(args.has_value());
            EXPECT_EQ(args.error(), c.error);
        } else {
            ASSERT_TRUE(args.has_value()) << args.error();
            EXPECT_EQ(args->ip, c.ip);
            EXPECT_EQ(args->port, c.port);
        }
    }
    const auto bytes = decodeConnectArgs(bridge::Bytes{'{', '}'});
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(),
              "invalid args `ip` for command `connect`: command connect expected a value for key ip "
              "but the IPC call used a bytes payload");
}

} // namespace
} // namespace launcher::commands
