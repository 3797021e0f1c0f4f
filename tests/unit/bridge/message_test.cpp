#include "bridge/arguments.hpp"
#include "bridge/bridge.hpp"
#include "bridge/message.hpp"
#include "encoding/base64.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace launcher::bridge {
namespace {

const std::vector<std::string> assetOrigins = {"tarvel://localhost"};
const CallOrigin mainPage{
    .windowLabel = "main", .webviewLabel = "main", .pageUrl = "tarvel://localhost/index.html"};

// Echoes its payload: JSON as a value, bytes as bytes.
class EchoFacility : public Facility {
public:
    bool offers(std::string_view operation) const override { return operation == "echo"; }
    void invoke(std::string_view, Invocation call) override {
        if (const auto* bytes = std::get_if<Bytes>(&call.payload)) {
            call.responder.resolveBytes(*bytes);
        } else {
            call.responder.resolve(std::get<nlohmann::json>(call.payload));
        }
    }
};

struct BridgeHarness {
    BridgeHarness() : dispatcher(permissions, assetOrigins, commands()), bridge(dispatcher, key) {
        permissions.allowed["plugin:echo|echo"] = {
            Grant{.windows = {"main"}, .webviews = {}, .context = {}, .scope = {}}};
        EXPECT_TRUE(dispatcher.registerFacility("echo", std::make_shared<EchoFacility>()));
    }

    // A command that keeps the `ip` it is given.
    CommandTable commands() {
        CommandTable table;
        EXPECT_TRUE(table.add("connect", [this](const Payload& payload, const Responder& responder) {
            auto ip = readArg<std::string>(payload, {.command = "connect", .key = "ip"});
            if (!ip) {
                responder.reject(ip.error());
                return;
            }
            connected.push_back(std::move(*ip));
            responder.resolve();
        }));
        return table;
    }

    // The one reply to `text`, parsed.
    nlohmann::json send(std::string_view text, const CallOrigin& origin = mainPage) {
        std::vector<std::string> replies;
        bridge.receive(text, origin, [&replies](std::string reply) { replies.push_back(std::move(reply)); });
        EXPECT_EQ(replies.size(), 1U);
        return replies.empty() ? nlohmann::json() : nlohmann::json::parse(replies.front());
    }

    std::string message(std::string_view cmd, const nlohmann::json& payload,
                        std::string_view callKey = {}) const {
        return nlohmann::json{{"cmd", cmd}, {"key", callKey.empty() ? key : callKey}, {"payload", payload}}
            .dump();
    }

    const std::string key = generateCallKey();
    PermissionSet permissions;
    std::vector<std::string> connected;
    Dispatcher dispatcher;
    Bridge bridge;
};

const nlohmann::json refusedConnect = {{"ok", false}, {"error", "Command connect not allowed by ACL"}};
const nlohmann::json invalidMessage = {{"ok", false}, {"error", "invalid message"}};

TEST(Bridge, AnswersCallsWithTheKeyFromTheMainWindowOnTheAssetOrigin) {
    BridgeHarness h;
    EXPECT_EQ(h.send(h.message("connect", {{"json", {{"ip", "s1"}}}})),
              (nlohmann::json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(h.connected, std::vector<std::string>{"s1"});
    EXPECT_EQ(
        h.send(h.message("connect", {{"json", nlohmann::json::object()}})),
        (nlohmann::json{
            {"ok", false},
            {"error", "invalid args `ip` for command `connect`: command connect missing required key ip"}}));
    EXPECT_EQ(h.send(h.message("plugin:echo|echo", {{"json", {{"a", {1, 2}}}}})),
              (nlohmann::json{{"ok", true}, {"value", {{"a", {1, 2}}}}}));
    // Bytes travel as Base64 both ways, every byte value intact.
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    const nlohmann::json bytesReply =
        h.send(h.message("plugin:echo|echo", {{"bytes", encoding::encodeBase64(all)}}));
    EXPECT_EQ(encoding::decodeBase64(bytesReply.at("bytes").get<std::string>()), all);
    EXPECT_EQ(h.send(h.message("plugin:echo|echo", {{"bytes", ""}})),
              (nlohmann::json{{"ok", true}, {"bytes", ""}}));
}

TEST(Bridge, RefusesCallsWithoutTheKeyOrFromElsewhereBeforeAnythingRuns) {
    BridgeHarness h;
    std::string wrongKey = h.key;
    wrongKey.back() = wrongKey.back() == '0' ? '1' : '0';
    const std::string connect = h.message("connect", {{"json", {{"ip", "s1"}}}});
    const struct {
        std::string text;
        CallOrigin origin;
    } cases[] = {
        {h.message("connect", {{"json", {{"ip", "s1"}}}}, wrongKey), mainPage},
        {h.message("connect", {{"json", {{"ip", "s1"}}}}, h.key.substr(0, 10)), mainPage},
        {h.message("connect", {{"json", {{"ip", "s1"}}}}, h.key + "0"), mainPage},
        {R"({"cmd":"connect","key":"","payload":{"json":{"ip":"s1"}}})", mainPage},
        {connect, {.windowLabel = "other", .webviewLabel = "other", .pageUrl = mainPage.pageUrl}},
        {connect, {.windowLabel = "main", .webviewLabel = "main", .pageUrl = "https://evil.example/"}},
        {connect, {.windowLabel = "main", .webviewLabel = "main", .pageUrl = "tarvel://localhost.evil/"}},
        {connect, {.windowLabel = "main", .webviewLabel = "main", .pageUrl = ""}},
    };
    for (const auto& [text, origin] : cases) {
        SCOPED_TRACE(text + " from " + origin.windowLabel + " at " + origin.pageUrl);
        EXPECT_EQ(h.send(text, origin), refusedConnect);
    }
    EXPECT_TRUE(h.connected.empty());
}

TEST(Bridge, AnswersMalformedMessagesWithoutRunningAnything) {
    BridgeHarness h;
    const std::string key = h.key;
    const std::string cases[] = {
        "",
        "{",
        "null",
        "[]",
        R"("connect")",
        R"({"cmd":"connect","key":")" + key + R"("})",
        R"({"cmd":"connect","payload":{"json":{"ip":"s1"}}})",
        R"({"cmd":5,"key":")" + key + R"(","payload":{"json":{}}})",
        R"({"cmd":"connect","key":")" + key + R"(","payload":[]})",
        R"({"cmd":"connect","key":")" + key + R"(","payload":{}})",
        R"({"cmd":"connect","key":")" + key + R"(","payload":{"json":{},"bytes":""}})",
        R"({"cmd":"connect","key":")" + key + R"(","payload":{"bytes":"not base64!"}})",
        R"({"cmd":"connect","key":")" + key + R"(","payload":{"bytes":5}})",
        std::string("{\"cmd\":\"connect\",\"key\":\"") + key + "\",\"payload\":{\"json\":{\"ip\":\"\xff\"}}}",
        std::string(1'000'000, '['),
        R"({"cmd":"connect","key":")" + key + R"(","payload":{"json":)" + std::string(200, '[') +
            std::string(200, ']') + "}}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 120));
        EXPECT_EQ(h.send(text), invalidMessage);
    }
    EXPECT_TRUE(h.connected.empty());
}

TEST(Bridge, CarriesLargeAndOddlyShapedButValidCalls) {
    BridgeHarness h;
    // Brackets inside strings do not count as nesting.
    const std::string brackets = std::string(500, '[') + std::string(500, '{');
    EXPECT_EQ(h.send(h.message("connect", {{"json", {{"ip", brackets}}}})).at("ok"), true);
    const std::string huge(1024 * 1024, 'x');
    EXPECT_EQ(h.send(h.message("connect", {{"json", {{"ip", huge}, {"port", 22005}}}})).at("ok"), true);
    ASSERT_EQ(h.connected.size(), 2U);
    EXPECT_EQ(h.connected[0], brackets);
    EXPECT_EQ(h.connected[1].size(), huge.size());
    const nlohmann::json deep =
        h.send(h.message("plugin:echo|echo",
                         {{"json", nlohmann::json::parse(std::string(100, '[') + std::string(100, ']'))}}));
    EXPECT_EQ(deep.at("ok"), true);
}

TEST(Wire, RepliesAreJsonEvenForInvalidUtf8) {
    const auto reply = [](const Answer& answer) { return nlohmann::json::parse(encodeReply(answer)); };
    EXPECT_EQ(reply(Answer::value()), nlohmann::json::parse(R"({"ok":true,"value":null})"));
    EXPECT_EQ(reply(Answer::error("Ошибка")), nlohmann::json::parse(R"({"ok":false,"error":"Ошибка"})"));
    EXPECT_EQ(reply(Answer::bytes(Bytes{0xFF, 0x00, 0x10})),
              nlohmann::json::parse(R"({"ok":true,"bytes":"/wAQ"})"));
    const nlohmann::json broken =
        nlohmann::json::parse(encodeReply(Answer::error(std::string("bad \xC3 text"))));
    EXPECT_EQ(broken.at("ok"), false);
    EXPECT_TRUE(broken.at("error").is_string());
}

TEST(Wire, Base64RoundTripsAndRefusesForeignCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}};
    for (const auto& [plain, encoded] : cases) {
        const Bytes bytes(plain, plain + std::strlen(plain));
        EXPECT_EQ(encoding::encodeBase64(bytes), encoded);
        EXPECT_EQ(encoding::decodeBase64(encoded), bytes);
    }
    EXPECT_EQ(encoding::decodeBase64("Zm8"), (Bytes{'f', 'o'}));
    for (const char* invalid : {"Z", "Zm9v!", "Zm 9v", "Zm9v-_==", "Zg===", "=Zg="}) {
        EXPECT_FALSE(encoding::decodeBase64(invalid).has_value()) << invalid;
    }
}

TEST(Wire, CallKeysAreFreshLongAndComparedExactly) {
    std::set<std::string> keys;
    for (int i = 0; i < 16; ++i) {
        const std::string key = generateCallKey();
        EXPECT_EQ(key.size(), 64U);
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 16U);
    EXPECT_TRUE(keysMatch("abc", "abc"));
    EXPECT_FALSE(keysMatch("abc", "abd"));
    EXPECT_FALSE(keysMatch("abc", "ab"));
    EXPECT_FALSE(keysMatch("", ""));
}

} // namespace
} // namespace launcher::bridge
