// The facilities' arguments as the page sends them, through the dispatcher with the program's own
// permission set: what each operation reads, and the exact texts of its argument errors.
#include "bridge/dispatcher.hpp"
#include "facilities/http_facility.hpp"
#include "facilities/opener_facility.hpp"
#include "facilities/window_facility.hpp"

#include <gtest/gtest.h>

namespace launcher::facilities {
namespace {

using bridge::Answer;
using bridge::Payload;
using nlohmann::json;

// The caller of every call in these tests. Its window label decides which window an operation acts
// on when the payload gives no usable label, and its page URL lies under the origin that the
// dispatcher below is given.
const bridge::CallOrigin mainPage{
    .windowLabel = "main", .webviewLabel = "main", .pageUrl = "tarvel://localhost/"};

// Stands in for the shell's window, which needs a display: records what the page asked of it.
class StandInWindow final : public shell::WindowControls {
public:
    explicit StandInWindow(std::string label) : m_label(std::move(label)) {}
    const std::string& label() const override { return m_label; }
    void minimize() override { actions.emplace_back("minimize"); }
    void close() override { actions.emplace_back("close"); }
    void startDragging() override { actions.emplace_back("start_dragging"); }
    void toggleMaximize() override { actions.emplace_back("toggle_maximize"); }
    // The flag is recorded as one of two words, so a test sees which value arrived and not only
    // that the call was made.
    void setDecorations(bool decorated) override {
        actions.emplace_back(decorated ? "decorated" : "undecorated");
    }

    // Kept in call order and compared as a whole, so an extra or misplaced call fails a test as
    // surely as a missing one.
    std::vector<std::string> actions;

private:
    std::string m_label;
};

// A dispatcher with the window, opener and http facilities registered, and the places where their
// effects are recorded. The callbacks capture this object's address, so a Host must stay where it
// was built: a copy or a moved one would still report to the old object. Members are initialized
// before the constructor body runs, so the dispatcher is ready for the registrations although it
// is declared further down.
struct Host {
    Host() {
        // Registration is checked with EXPECT because the ASSERT macros return from the function,
        // which GoogleTest does not support in a constructor.
        EXPECT_TRUE(dispatcher.registerFacility(
            "window",
            std::make_shared<WindowFacility>([this](std::string_view label) -> shell::WindowControls* {
                // The pointers refer to members of this Host, which keeps ownership. A label other
                // than these two gives null, which the page sees as "window not found: gone" in
                // the last test.
                return label == "main" ? &main : label == "other" ? &other : nullptr;
            })));
        // The desktop's default handler is not run in a test: the URIs it would get are kept.
        EXPECT_TRUE(dispatcher.registerFacility(
            "opener", std::make_shared<OpenerFacility>(
                          [this](const std::string& uri) -> std::expected<void, std::string> {
                              // Success is reported for every URI that gets this far, so an error
                              // answer from an opener call comes from the steps before this
                              // callback, and the list shows what passed them.
                              opened.push_back(uri);
                              return {};
                          })));
        EXPECT_TRUE(dispatcher.registerFacility(
            "http", std::make_shared<HttpFacility>(std::make_shared<net::FetchService>(
                        http, net::FetchSettings{"tarvel://localhost", {}, net::defaultFetchUserAgent()}))));
    }

    // The one answer of a call made now.
    Answer call(const std::string& name, Payload payload) {
        // A list rather than a single slot, so that a second answer to the same call is noticed.
        // The responder refers to this local list, so the helper suits only calls that are
        // answered before dispatch returns.
        std::vector<Answer> answers;
        dispatcher.dispatch(
            bridge::Call{.name = name, .payload = std::move(payload), .origin = mainPage},
            bridge::Responder([&answers](Answer answer) { answers.push_back(std::move(answer)); }));
        // This function returns a value, so a fatal assertion cannot be used. The substitute error
        // below lets the test go on, and its text matches none of the expected ones.
        EXPECT_EQ(answers.size(), 1U) << name;
        return answers.empty() ? Answer::error("no answer") : answers.front();
    }

    StandInWindow main{"main"};
    StandInWindow other{"other"};
    std::vector<std::string> opened;
    net::HttpClient http;
    // Declared last and therefore destroyed first, while the windows and the list that its
    // facilities refer to still exist.
    bridge::Dispatcher dispatcher{permissionSet(), {"tarvel://localhost"}, bridge::CommandTable()};
};

// Despite the name it takes any JSON text, such as the array "[7]". Malformed text makes the
// parser throw, which fails the test instead of sending a wrong payload.
Payload object(const char* text) {
    return json::parse(text);
}

TEST(FacilityArguments, ErrorsNameTheArgumentAndTheOperation) {
    // The two bytes spell an empty JSON object, yet the payload is raw bytes. The rows using it
    // expect the same errors as for an object without members.
    const Payload bytes = bridge::Bytes{'{', '}'};
    const struct {
        const char* operation;
        // For a resource id, a key that is present with null, a string, a negative or a fractional
        // number is of the wrong kind, not missing. The upper limit is that of 32 unsigned bits:
        // 4294967296 is refused here, while 4294967295 is accepted in the test below. A
        // clientConfig that is no object counts as missing instead, and a fault inside it is
        // reported under the name clientConfig, not under the member's own.
        Payload payload;
        // The text names the bare operation, without the "plugin:http|" part that the call itself
        // carries.
        const char* error;
    } cases[] = {
        // A resource id: missing (or no object to hold it) and of the wrong kind.
        {"fetch_send", object("{}"),
         "invalid args `rid` for command `fetch_send`: command fetch_send missing required key rid"},
        {"fetch_read_body", bytes,
         "invalid args `rid` for command `fetch_read_body`: command fetch_read_body missing required key "
         "rid"},
        {"fetch_cancel", object("[7]"),
         "invalid args `rid` for command `fetch_cancel`: command fetch_cancel missing required key rid"},
        {"fetch_cancel_body", object(R"({"rid":"7"})"),
         "invalid args `rid` for command `fetch_cancel_body`: expected a resource id"},
        {"fetch_send", object(R"({"rid":null})"),
         "invalid args `rid` for command `fetch_send`: expected a resource id"},
        {"fetch_send", object(R"({"rid":-1})"),
         "invalid args `rid` for command `fetch_send`: expected a resource id"},
        {"fetch_send", object(R"({"rid":1.5})"),
         "invalid args `rid` for command `fetch_send`: expected a resource id"},
        {"fetch_send", object(R"({"rid":4294967296})"),
         "invalid args `rid` for command `fetch_send`: expected a resource id"},
        // The request description and its members.
        {"fetch", object("{}"),
         "invalid args `clientConfig` for command `fetch`: command fetch missing required key clientConfig"},
        {"fetch", bytes,
         "invalid args `clientConfig` for command `fetch`: command fetch missing required key clientConfig"},
        {"fetch", object(R"({"clientConfig":"https://x/"})"),
         "invalid args `clientConfig` for command `fetch`: command fetch missing required key clientConfig"},
        {"fetch", object(R"({"clientConfig":{"url":"https://x/"}})"),
         "invalid args `clientConfig` for command `fetch`: expected a method and a url"},
        {"fetch", object(R"({"clientConfig":{"method":"GET","url":"https://x/","headers":[["a"]]}})"),
         "invalid args `clientConfig` for command `fetch`: expected a list of name and value pairs"},
        {"fetch", object(R"({"clientConfig":{"method":"GET","url":"https://x/","data":[256]}})"),
         "invalid args `clientConfig` for command `fetch`: expected a list of bytes"},
        {"fetch", object(R"({"clientConfig":{"method":"GET","url":"https://x/","maxRedirections":-1}})"),
         "invalid args `clientConfig` for command `fetch`: expected maxRedirections to be a non-negative "
         "integer"},
        {"fetch", object(R"({"clientConfig":{"method":"GET","url":"https://x/","connectTimeout":"1"}})"),
         "invalid args `clientConfig` for command `fetch`: expected connectTimeout to be a non-negative "
         "integer"},
        {"fetch", object(R"({"clientConfig":{"method":"GET","url":"https://x/","danger":true}})"),
         "invalid args `clientConfig` for command `fetch`: expected danger to be an object"},
        // The opener: anything but what it needs reads as missing.
        {"open_url", object("{}"),
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {"open_url", object(R"({"url":5})"),
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {"open_url", bytes,
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {"reveal_item_in_dir", object("{}"),
         "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required "
         "key paths"},
        {"reveal_item_in_dir", object(R"({"paths":[]})"),
         "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required "
         "key paths"},
        {"reveal_item_in_dir", object(R"({"paths":"/tmp"})"),
         "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required "
         "key paths"},
        // The window: one reason for every failure.
        {"set_decorations", object("{}"),
         "invalid args `value` for command `set_decorations`: expected a boolean"},
        {"set_decorations", object(R"({"value":"true"})"),
         "invalid args `value` for command `set_decorations`: expected a boolean"},
        {"set_decorations", bytes, "invalid args `value` for command `set_decorations`: expected a boolean"},
    };
    // One host serves all rows, so the two checks after the loop cover every refused call at once.
    Host host;
    for (const auto& c : cases) {
        // Derived from the operation's name: "fetch_read_body" goes to http, "set_decorations" to
        // window and the rest to opener. A row for another window operation, such as "minimize",
        // would land at the opener unless this choice is extended.
        const std::string facility = std::string(c.operation).starts_with("fetch")       ? "http"
                                     : std::string(c.operation).ends_with("decorations") ? "window"
                                                                                         : "opener";
        const std::string name = "plugin:" + facility + "|" + c.operation;
        // Only a JSON payload can be dumped, and std::get would throw on the bytes, so the kind is
        // asked first.
        SCOPED_TRACE(name + " " +
                     (std::holds_alternative<json>(c.payload) ? std::get<json>(c.payload).dump() : "bytes"));
        const Answer answer = host.call(name, c.payload);
        EXPECT_TRUE(answer.isError());
        EXPECT_EQ(answer.json(), c.error);
    }
    // No row carries a window label, so the caller's own window is the one a wrongly accepted call
    // would have reached.
    EXPECT_TRUE(host.main.actions.empty());
    EXPECT_TRUE(host.opened.empty());
}

// Unlike the required arguments above, an optional one of the wrong kind is treated as absent, and
// the call succeeds. One of the right kind still counts, even when it leads to a refusal.
TEST(FacilityArguments, OptionalArgumentsOfTheWrongKindAreIgnored) {
    Host host;
    // A label that is not text means the caller's own window.
    EXPECT_FALSE(host.call("plugin:window|minimize", object(R"({"label":7})")).isError());
    // A label that is text does select another window than the caller's, and false arrives there
    // as "undecorated".
    EXPECT_FALSE(
        host.call("plugin:window|set_decorations", object(R"({"label":"other","value":false})")).isError());
    // The exact lists show that each call reached one window only: minimize the caller's,
    // set_decorations the other.
    EXPECT_EQ(host.main.actions, std::vector<std::string>{"minimize"});
    EXPECT_EQ(host.other.actions, std::vector<std::string>{"undecorated"});
    // A text label that matches no window is an error. It does not fall back to the caller's
    // window as the number did.
    EXPECT_EQ(host.call("plugin:window|close", object(R"({"label":"gone"})")).json(),
              "window not found: gone");

    // A program to open with that is not text is no program.
    EXPECT_FALSE(
        host.call("plugin:opener|open_url", object(R"({"url":"https://x.example/","with":1})")).isError());
    // The URL is the one just opened, so the named program alone makes the difference between the
    // two answers.
    EXPECT_EQ(host.call("plugin:opener|open_url", object(R"({"url":"https://x.example/","with":"firefox"})"))
                  .json(),
              "Not allowed to open url https://x.example/");
    // One entry, although the URL was asked for twice: the refused call never got to the opener.
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://x.example/"});

    // Releasing an id that names nothing is no error.
    EXPECT_FALSE(host.call("plugin:http|fetch_cancel_body", object(R"({"rid":4294967295})")).isError());
}

} // namespace
} // namespace launcher::facilities
