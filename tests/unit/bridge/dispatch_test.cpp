#include "bridge/connect_args.hpp"
#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace launcher::bridge {
namespace {

const std::vector<std::string> assetOrigins = {"tarvel://localhost"};
const CallOrigin mainPage{.windowLabel = "main", .webviewLabel = "main", .pageUrl = "tarvel://localhost/"};

// A facility with a fixed set of operations that keeps each call and answers it at once, or
// leaves it for the test to answer later.
class RecordingFacility : public Facility {
public:
    enum class Mode { AnswerNow, Keep, Drop, Throw };

    RecordingFacility(std::set<std::string, std::less<>> offered, Mode mode)
        : m_offered(std::move(offered)), m_mode(mode) {}

    bool offers(std::string_view operation) const override { return m_offered.contains(operation); }

    void invoke(std::string_view operation, Invocation call) override {
        operations.emplace_back(operation);
        switch (m_mode) {
        case Mode::AnswerNow:
            call.responder.resolve({{"operation", operation}});
            calls.push_back(std::move(call));
            break;
        case Mode::Keep:
            calls.push_back(std::move(call));
            break;
        case Mode::Drop:
            break;
        case Mode::Throw:
            throw std::runtime_error("window is gone");
        }
    }

    std::vector<std::string> operations;
    std::vector<Invocation> calls;

private:
    std::set<std::string, std::less<>> m_offered;
    Mode m_mode;
};

// The connect command as the dispatcher sees it: records its arguments, answers as told.
struct ConnectStub {
    std::vector<std::pair<std::string, std::optional<std::uint16_t>>> calls;
    std::expected<void, std::string> result;

    ConnectFunction function() {
        return [this](std::string_view ip, std::optional<std::uint16_t> port) {
            calls.emplace_back(std::string(ip), port);
            return result;
        };
    }
};

struct Harness {
    explicit Harness(RecordingFacility::Mode mode = RecordingFacility::Mode::AnswerNow)
        : window(std::make_shared<RecordingFacility>(std::set<std::string, std::less<>>{"minimize", "close"},
                                                     mode)),
          http(std::make_shared<RecordingFacility>(std::set<std::string, std::less<>>{"fetch"}, mode)),
          dispatcher(permissionSet(), assetOrigins, CommandHandler(connect.function())) {
        EXPECT_TRUE(dispatcher.registerFacility("window", window));
        EXPECT_TRUE(dispatcher.registerFacility("http", http));
    }

    // Dispatches and returns the answers the call got.
    std::vector<Answer> call(std::string name, Payload payload = nlohmann::json::object(),
                             CallOrigin origin = mainPage) {
        auto answers = std::make_shared<std::vector<Answer>>();
        dispatcher.dispatch(
            Call{.name = std::move(name), .payload = std::move(payload), .origin = std::move(origin)},
            Responder([answers](Answer answer) { answers->push_back(std::move(answer)); }));
        return *answers;
    }

    ConnectStub connect;
    std::shared_ptr<RecordingFacility> window;
    std::shared_ptr<RecordingFacility> http;
    Dispatcher dispatcher;
};

void expectError(const std::vector<Answer>& answers, const std::string& text) {
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_TRUE(answers.front().isError());
    EXPECT_EQ(answers.front().json(), text);
}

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
    const auto bytes = decodeConnectArgs(Bytes{'{', '}'});
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(),
              "invalid args `ip` for command `connect`: command connect expected a value for key ip "
              "but the IPC call used a bytes payload");
}

TEST(Dispatch, ConnectRunsWithItsArgumentsAndAnswersNull) {
    Harness harness;
    const auto answers =
        harness.call("connect", nlohmann::json{{"ip", "v1.example"}, {"port", nullptr}, {"x", 1}});
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers.front().kind(), Answer::Kind::Value);
    EXPECT_TRUE(answers.front().json().is_null());
    ASSERT_EQ(harness.connect.calls.size(), 1U);
    EXPECT_EQ(harness.connect.calls.front(),
              std::make_pair(std::string("v1.example"), std::optional<std::uint16_t>{}));
}

TEST(Dispatch, ArgumentErrorsAndFailuresOfConnectArePlainTexts) {
    Harness harness;
    expectError(harness.call("connect", nlohmann::json::object()),
                "invalid args `ip` for command `connect`: command connect missing required key ip");
    expectError(harness.call("connect", nlohmann::json{{"ip", "a"}, {"port", 70000}}),
                "invalid args `port` for command `connect`: invalid value: integer `70000`, expected u16");
    expectError(
        harness.call("connect", Bytes{1, 2, 3}),
        "invalid args `ip` for command `connect`: command connect expected a value for key ip but the IPC "
        "call used a bytes payload");
    EXPECT_TRUE(harness.connect.calls.empty());

    harness.connect.result = std::unexpected("Ошибка обновления реестра");
    expectError(harness.call("connect", nlohmann::json{{"ip", "a"}, {"port", 0}}),
                "Ошибка обновления реестра");
    ASSERT_EQ(harness.connect.calls.size(), 1U);
    EXPECT_EQ(harness.connect.calls.front().second, 0);
}

TEST(Dispatch, AdmissionComesBeforeRoutingAndNothingElseTakesACall) {
    Harness harness;
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"Connect", "Command Connect not found"},
        {"CONNECT", "Command CONNECT not found"},
        {"connect ", "Command connect  not found"},
        {"disconnect", "Command disconnect not found"},
        {"", "Command  not found"},
        // Not granted, whether or not a facility offers it.
        {"plugin:window|set_size", "Command plugin:window|set_size not allowed by ACL"},
        {"plugin:nothing|op", "Command plugin:nothing|op not allowed by ACL"},
        {"plugin:window", "Command plugin:window not allowed by ACL"},
        // Granted, but no facility offers it.
        {"plugin:window|title", "Command plugin:window|title not found"},
        {"plugin:menu|new", "Command plugin:menu|new not found"},
        {"plugin:updater|check", "Command plugin:updater|check not found"},
    };
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        expectError(harness.call(name, nlohmann::json{{"ip", "a"}}), error);
    }
    EXPECT_TRUE(harness.connect.calls.empty());
    EXPECT_TRUE(harness.window->operations.empty());

    // Refused callers never reach the facility.
    const CallOrigin otherWindow{
        .windowLabel = "other", .webviewLabel = "other", .pageUrl = "tarvel://localhost/"};
    const CallOrigin remotePage{
        .windowLabel = "main", .webviewLabel = "main", .pageUrl = "https://evil.example/"};
    expectError(harness.call("plugin:window|close", nlohmann::json::object(), otherWindow),
                "Command plugin:window|close not allowed by ACL");
    expectError(harness.call("plugin:window|close", nlohmann::json::object(), remotePage),
                "Command plugin:window|close not allowed by ACL");
    EXPECT_TRUE(harness.window->operations.empty());
}

TEST(Dispatch, FacilitiesGetTheOperationPayloadGrantsAndScopes) {
    Harness harness;
    const auto answers = harness.call("plugin:window|minimize", nlohmann::json{{"label", "main"}});
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers.front().json(), (nlohmann::json{{"operation", "minimize"}}));

    harness.call("plugin:http|fetch", nlohmann::json{{"clientConfig", {{"url", "https://x/"}}}});
    ASSERT_EQ(harness.http->calls.size(), 1U);
    const Invocation& fetch = harness.http->calls.front();
    EXPECT_EQ(fetch.name, "plugin:http|fetch");
    EXPECT_EQ(std::get<nlohmann::json>(fetch.payload).at("clientConfig").at("url"), "https://x/");
    EXPECT_EQ(fetch.origin.windowLabel, "main");
    ASSERT_EQ(fetch.grants.size(), 1U);
    EXPECT_EQ(fetch.grants.front().scope, 1U);
    EXPECT_EQ(fetch.scopes.allow, permissionSet().scopes.at(1).allow);
}

TEST(Dispatch, EveryCallIsAnsweredExactlyOnceEvenWhenAFacilityAnswersLaterDropsOrThrows) {
    {
        Harness harness(RecordingFacility::Mode::Keep);
        EXPECT_TRUE(harness.call("plugin:window|close").empty());
        ASSERT_EQ(harness.window->calls.size(), 1U);
        auto answers = std::make_shared<std::vector<Answer>>();
        harness.dispatcher.dispatch(
            Call{.name = "plugin:window|minimize", .payload = {}, .origin = mainPage},
            Responder([answers](Answer answer) { answers->push_back(std::move(answer)); }));
        // Answered later, from another thread, twice: only the first answer counts.
        std::thread worker([&harness] {
            harness.window->calls.back().responder.resolveBytes(Bytes{0, 1});
            harness.window->calls.back().responder.reject("late");
        });
        worker.join();
        ASSERT_EQ(answers->size(), 1U);
        EXPECT_EQ(answers->front().data(), (Bytes{0, 1}));
    }
    {
        Harness harness(RecordingFacility::Mode::Drop);
        expectError(harness.call("plugin:window|close"), std::string(Responder::droppedText));
    }
    {
        Harness harness(RecordingFacility::Mode::Throw);
        expectError(harness.call("plugin:window|close"), "window is gone");
    }
}

TEST(Dispatch, AFacilityNameIsRegisteredOnce) {
    Harness harness;
    EXPECT_FALSE(harness.dispatcher.registerFacility("window", harness.http));
    EXPECT_FALSE(harness.dispatcher.registerFacility("opener", nullptr));
}

} // namespace
} // namespace launcher::bridge
