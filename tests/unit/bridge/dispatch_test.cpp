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

// One of the program's own commands: keeps each payload and answers as told.
struct RecordingCommand {
    enum class Mode { AnswerNow, Keep, Throw };

    std::vector<Payload> payloads;
    std::vector<Responder> kept;
    Mode mode = Mode::AnswerNow;
    Answer answer = Answer::value();

    Command command() {
        return [this](const Payload& payload, const Responder& responder) {
            payloads.push_back(payload);
            switch (mode) {
            case Mode::AnswerNow:
                responder.answer(answer);
                break;
            case Mode::Keep:
                kept.push_back(responder);
                break;
            case Mode::Throw:
                throw std::runtime_error("registry is gone");
            }
        };
    }
};

struct Harness {
    explicit Harness(RecordingFacility::Mode mode = RecordingFacility::Mode::AnswerNow)
        : window(std::make_shared<RecordingFacility>(std::set<std::string, std::less<>>{"minimize", "close"},
                                                     mode)),
          http(std::make_shared<RecordingFacility>(std::set<std::string, std::less<>>{"fetch"}, mode)),
          dispatcher(permissionSet(), assetOrigins, commands()) {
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

    CommandTable commands() {
        CommandTable table;
        EXPECT_TRUE(table.add("connect", connect.command()));
        return table;
    }

    RecordingCommand connect;
    std::shared_ptr<RecordingFacility> window;
    std::shared_ptr<RecordingFacility> http;
    Dispatcher dispatcher;
};

void expectError(const std::vector<Answer>& answers, const std::string& text) {
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_TRUE(answers.front().isError());
    EXPECT_EQ(answers.front().json(), text);
}

TEST(Dispatch, AnyOtherNameGoesToTheCommandOfThatNameWithItsPayload) {
    Harness harness;
    const nlohmann::json args{{"ip", "v1.example"}, {"port", nullptr}};
    const auto answers = harness.call("connect", args);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers.front().kind(), Answer::Kind::Value);
    EXPECT_TRUE(answers.front().json().is_null());
    ASSERT_EQ(harness.connect.payloads.size(), 1U);
    EXPECT_EQ(std::get<nlohmann::json>(harness.connect.payloads.front()), args);

    // Bytes reach the command as they are, and its error is the call's error unchanged.
    harness.connect.answer = Answer::error("Ошибка обновления реестра");
    expectError(harness.call("connect", Bytes{1, 2, 3}), "Ошибка обновления реестра");
    EXPECT_EQ(std::get<Bytes>(harness.connect.payloads.back()), (Bytes{1, 2, 3}));
}

TEST(Dispatch, ACommandMayAnswerLaterAndAnEscapedExceptionIsItsAnswer) {
    Harness harness;
    harness.connect.mode = RecordingCommand::Mode::Keep;
    auto answers = std::make_shared<std::vector<Answer>>();
    harness.dispatcher.dispatch(
        Call{.name = "connect", .payload = {}, .origin = mainPage},
        Responder([answers](Answer answer) { answers->push_back(std::move(answer)); }));
    EXPECT_TRUE(answers->empty());
    harness.connect.kept.front().reject("late");
    expectError(*answers, "late");

    harness.connect.mode = RecordingCommand::Mode::Throw;
    expectError(harness.call("connect"), "registry is gone");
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
    EXPECT_TRUE(harness.connect.payloads.empty());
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

TEST(Dispatch, ANameIsRegisteredOnce) {
    Harness harness;
    EXPECT_FALSE(harness.dispatcher.registerFacility("window", harness.http));
    EXPECT_FALSE(harness.dispatcher.registerFacility("opener", nullptr));

    CommandTable commands;
    EXPECT_TRUE(commands.add("connect", harness.connect.command()));
    EXPECT_FALSE(commands.add("connect", harness.connect.command()));
    EXPECT_FALSE(commands.add("empty", nullptr));
    EXPECT_EQ(commands.find("empty"), nullptr);
}

} // namespace
} // namespace launcher::bridge
