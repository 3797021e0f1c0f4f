// Runs the injected script under Node with a stand-in for the web view, and checks what it posts
// against the host's own message parser and what it makes of the host's own replies.
#include "encoding/base64.hpp"
#include "bridge/message.hpp"
#include "bridge/scripts.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace launcher::bridge {
namespace {

// The GTK shell's transport, which script_prelude.js provides the other end of.
constexpr std::string_view webkitTransport =
    "((handler) => handler.postMessage.bind(handler))(window.webkit.messageHandlers.tarvel)";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string runNode(const std::filesystem::path& script) {
    const std::string command = std::string(LAUNCHER_NODE) + " '" + script.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), read);
    }
    pclose(pipe);
    return output;
}

TEST(InjectedScriptUnderNode, TalksTheWireFormatBothWays) {
    const std::string key = generateCallKey();
    const std::filesystem::path here = std::filesystem::path(LAUNCHER_SOURCE_DIR) / "tests/unit/bridge";
    const nlohmann::json replies = {
        encodeReply(Answer::value()),
        encodeReply(Answer::error("Ошибка обновления реестра")),
        encodeReply(Answer::bytes(Bytes{1, 2, 0})),
        encodeReply(Answer::value({{"echo", true}})),
        nullptr, // the web view's automatic answer when the host sent none
        "reject",
    };
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("tarvel-bridge-" + key.substr(0, 12) + ".js");
    {
        std::ofstream out(script, std::ios::binary);
        out << "const replies = " << replies.dump() << ";\n"
            << readFile(here / "script_prelude.js") << makeInjectedScript("main", "ma\"in\u2028", key, webkitTransport) << '\n'
            << readFile(here / "script_run.js");
    }
    const std::string output = runNode(script);
    std::filesystem::remove(script);
    const nlohmann::json result = nlohmann::json::parse(output, nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << output;

    const nlohmann::json outcomes = {
        {{"resolved", nullptr}},
        {{"rejected", "Ошибка обновления реестра"}, {"isError", false}},
        {{"resolved", {{"bytes", {1, 2, 0}}}}},
        {{"resolved", {{"echo", true}}}},
        {{"rejected", "Command plugin:echo|echo got no answer"}, {"isError", false}},
        {{"rejected", "handler failed"}, {"isError", false}},
    };
    EXPECT_EQ(result.at("outcomes"), outcomes);
    EXPECT_EQ(result.at("clicks"),
              nlohmann::json({true, true, true, false, false, false, false, false, false}));
    EXPECT_EQ(result.at("events"), nlohmann::json::parse(R"([{"phase": "downloading", "received": 1, "total": 2}])"));
    EXPECT_EQ(result.at("stopped"), true);
    EXPECT_EQ(result.at("metadata"), (nlohmann::json{{"currentWindow", {{"label", "main"}}},
                                                     {"currentWebview", {{"label", "ma\"in\u2028"}}}}));
    EXPECT_EQ(result.at("locked"), true);

    const std::vector<std::pair<std::string, nlohmann::json>> expected = {
        {"connect", {{"ip", "s1"}}},
        {"connect", {{"ip", "s1"}}},
        {"plugin:http|fetch_read_body", {{"rid", 1}}},
        {"plugin:echo|echo", nullptr}, // bytes, below
        {"plugin:echo|echo", nlohmann::json::object()},
        {"plugin:echo|echo", nlohmann::json::object()},
        {"plugin:window|start_dragging", nlohmann::json::object()},
        {"plugin:window|internal_toggle_maximize", nlohmann::json::object()},
        {"plugin:opener|open_url", {{"url", "https://example.com/a"}}},
        {"plugin:opener|open_url", {{"url", "mailto:someone@example.com"}}},
        {"plugin:opener|open_url", {{"url", "http://example.com/"}}},
    };
    const nlohmann::json& posted = result.at("posted");
    ASSERT_EQ(posted.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(posted[i].dump());
        const auto message = parseMessage(posted[i].get<std::string>());
        ASSERT_TRUE(message.has_value()) << message.error();
        EXPECT_EQ(message->cmd, expected[i].first);
        EXPECT_TRUE(keysMatch(key, message->key));
        if (expected[i].second.is_null()) {
            EXPECT_EQ(std::get<Bytes>(message->payload), (Bytes{0, 255, 7}));
        } else {
            EXPECT_EQ(std::get<nlohmann::json>(message->payload), expected[i].second);
        }
    }
}

TEST(InjectedScriptUnderNode, EveryScriptParses) {
    const std::string key = generateCallKey();
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::pair<const char*, std::string> scripts[] = {
        {"template", std::string(invokeScriptTemplate())},
        {"injected", makeInjectedScript("main", "main", key, webkitTransport)},
    };
    for (const auto& [name, text] : scripts) {
        const std::filesystem::path file =
            dir / ("tarvel-bridge-check-" + key.substr(0, 12) + "-" + name + ".js");
        std::ofstream(file, std::ios::binary) << text;
        const std::string command = std::string(LAUNCHER_NODE) + " --check '" + file.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
        std::filesystem::remove(file);
    }
}

} // namespace
} // namespace launcher::bridge
