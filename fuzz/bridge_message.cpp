// Messages posted by a page, through the bridge to the real permission table, the connect command
// and the window and opener facilities: each is answered exactly once with a reply the page can
// read, and only a call with the key, from the main window on the asset origin, does anything.
#include "bridge/bridge.hpp"
#include "bridge/message.hpp"
#include "bridge/scope_checks.hpp"
#include "commands/connect_command.hpp"
#include "config/permission_set.hpp"
#include "facilities/http_facility.hpp"
#include "facilities/opener_facility.hpp"
#include "facilities/window_facility.hpp"
#include "fuzz_check.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using namespace launcher;

// Runs one input as a page message from four origins against a single Host whose window and opener
// record calls instead of carrying them out. Host stacks the recorders, the permission table, the
// dispatcher with its commands and the bridge; a received message travels down that chain and
// leaves its trace in Effects. Effects is cleared before each origin, so what it holds afterwards
// belongs to that call alone. A second pass parses the same text and runs the argument readers
// directly, which reaches them even when the bridge turned the call away.
constexpr std::string_view callKey = "fuzz";
constexpr std::string_view webHost = "launcher.tarvel.invalid";

// What the calls did to the program.
struct Effects {
    int actions = 0;
    std::vector<std::string> opened;
};

class CountingWindow final : public shell::WindowControls {
public:
    explicit CountingWindow(Effects& effects) : m_effects(effects) {}
    const std::string& label() const override { return m_label; }
    void minimize() override { ++m_effects.actions; }
    void close() override { ++m_effects.actions; }
    void startDragging() override { ++m_effects.actions; }
    void toggleMaximize() override { ++m_effects.actions; }
    void setDecorations(bool) override { ++m_effects.actions; }

private:
    Effects& m_effects;
    std::string m_label = "main";
};

// Members are initialised in the order they are declared, and that order matters: window keeps a
// reference to effects, dispatcher takes permissions and the result of commandTable, and bridge
// takes dispatcher. The registered lambdas capture this, so a Host has to stay at one address.
struct Host {
    Effects effects;
    CountingWindow window{effects};
    PermissionSet permissions = makePermissionSet(webHost);
    bridge::Dispatcher dispatcher{permissions, {"tarvel://localhost"}, commandTable()};
    bridge::Bridge bridge{dispatcher, std::string(callKey)};

    // `connect` with its real argument reading, in front of a command that only counts.
    bridge::CommandTable commandTable() {
        bridge::CommandTable table;
        const bool added =
            table.add(std::string(commands::connectCommandName),
                      [this](const bridge::Payload& payload, const bridge::Responder& responder) {
                          const auto args = commands::decodeConnectArgs(payload);
                          if (!args) {
                              responder.reject(args.error());
                              return;
                          }
                          // Counted before the address is examined, so a call with an empty ip is
                          // rejected yet still shows up as having reached the command.
                          ++effects.actions;
                          if (args->ip.empty()) {
                              responder.reject("no address");
                          } else {
                              responder.resolve();
                          }
                      });
        FUZZ_CHECK(added);
        return table;
    }

    Host() {
        const bool windows = dispatcher.registerFacility(
            "window", std::make_shared<facilities::WindowFacility>([this](std::string_view label) {
                return label == "main" ? &this->window : nullptr;
            }));
        const bool openers = dispatcher.registerFacility(
            "opener", std::make_shared<facilities::OpenerFacility>(
                          [this](const std::string& uri) -> std::expected<void, std::string> {
                              effects.opened.push_back(uri);
                              return {};
                          }));
        FUZZ_CHECK(windows && openers);
    }
};

bool isReply(const std::string& text) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is_object
    // turns down. The contains test must precede the const lookup of "ok", which requires the key
    // to exist.
    const auto reply = nlohmann::json::parse(text, nullptr, false);
    return reply.is_object() && reply.contains("ok") && reply["ok"].is_boolean() &&
           (reply["ok"] ? reply.contains("value") || reply.contains("bytes") : reply.contains("error"));
}

// The opener's scope lets open_url hand on only these; reveal_item_in_dir opens local folders.
bool openerMayOpen(std::string_view command, std::string_view uri) {
    if (command == "plugin:opener|reveal_item_in_dir") {
        return uri.starts_with("file:///");
    }
    return command == "plugin:opener|open_url" && (uri.starts_with("mailto:") || uri.starts_with("tel:") ||
                                                   uri.starts_with("http://") || uri.starts_with("https://"));
}

// The fetch arguments as the http facility reads them, checked against its granted scope.
void checkFetchArguments(const bridge::Payload& payload, const PermissionSet& permissions) {
    const auto config = facilities::readClientConfig(payload);
    if (!config) {
        return;
    }
    const auto grants = permissions.allowed.find("plugin:http|fetch");
    FUZZ_CHECK(grants != permissions.allowed.end());
    const auto scopes = bridge::gatherScopes(permissions, "http", grants->second);
    // A refused URL is a fine outcome; an accepted one must be https on webHost with no port kept.
    if (const auto url = bridge::checkFetchUrl(config->url, scopes)) {
        FUZZ_CHECK(url->scheme == "https" && url->host == webHost && !url->port);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host host;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Only entry 0 may cause effects. The others each break one condition: the wrong labels, a
    // page on the web host instead of the asset origin, and a host that merely begins with
    // "localhost", which a plain prefix comparison would let through.
    const std::array<bridge::CallOrigin, 4> origins{{
        {"main", "main", "tarvel://localhost/index.html"},
        {"other", "other", "tarvel://localhost/"},
        {"main", "main", "https://launcher.tarvel.invalid/"},
        {"main", "main", "tarvel://localhost.evil/"},
    }};
    for (std::size_t i = 0; i < origins.size(); ++i) {
        host.effects = {};
        int replies = 0;
        // The counter is a local captured by reference, so the reply has to arrive before receive
        // returns.
        host.bridge.receive(text, origins[i], [&replies](std::string reply) {
            ++replies;
            FUZZ_CHECK(isReply(reply));
        });
        FUZZ_CHECK(replies == 1);
        if (i != 0) {
            FUZZ_CHECK(host.effects.actions == 0 && host.effects.opened.empty());
        }
        if (!host.effects.opened.empty()) {
            const auto message = bridge::parseMessage(text);
            FUZZ_CHECK(message.has_value());
            for (const std::string& uri : host.effects.opened) {
                FUZZ_CHECK(openerMayOpen(message->cmd, uri));
            }
        }
    }

    if (const auto message = bridge::parseMessage(text)) {
        // Tests one direction only: a different key must not match. For "fuzy" the first half is
        // false, so keysMatch has to say no; for "fuzz" it is not called at all.
        FUZZ_CHECK(message->key == callKey || !bridge::keysMatch(callKey, message->key));
        (void)commands::decodeConnectArgs(message->payload);
        checkFetchArguments(message->payload, host.permissions);
    }
    return 0;
}
