/*
 * Feeds JSON configurations to the updater's settings readers and checks the typed settings or the
 * typed error that comes back. Shape and value errors go through parseUpdaterSettings, while the
 * rule that endpoints need a secure transport is checked through loadUpdaterSettings. Both return
 * an expected-like result, so each test establishes which side is filled before it reads the value
 * or the error.
 */
#include "config/launcher_config.hpp"
#include "update/updater_settings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace launcher::update {
namespace {

using nlohmann::json;

TEST(UpdaterSettings, TheCompiledInConfigurationLoads) {
    const auto settings = loadUpdaterSettings(makeUpdaterConfig());
    ASSERT_TRUE(settings.has_value()) << settings.error().message;
    // Comparing the whole vector also fails on a second endpoint, not just on a wrong first one.
    EXPECT_EQ(settings->endpoints, std::vector<std::string>{updateEndpoint()});
    EXPECT_EQ(settings->installMode, InstallMode::Passive);
    EXPECT_TRUE(settings->installerArgs.empty());
    EXPECT_FALSE(settings->dangerousInsecureTransportProtocol);
    EXPECT_FALSE(settings->dangerousAcceptInvalidCerts);
    EXPECT_FALSE(settings->dangerousAcceptInvalidHostnames);
}

TEST(UpdaterSettings, ReadsEveryKey) {
    // The insecure transport flag has to be true here, because the first endpoint is plain http
    // and loading would otherwise fail. Inside the raw string the doubled backslash is a JSON
    // escape, so the argument arrives as /D=C:\x with a single one.
    const auto settings = loadUpdaterSettings(json::parse(R"({
        "endpoints": ["http://a.example/1", "https://b.example/2"], "pubkey": "k",
        "windows": {"installMode": "quiet", "installerArgs": ["/D=C:\\x", "/Y"]},
        "dangerousInsecureTransportProtocol": true, "dangerousAcceptInvalidCerts": true,
        "dangerousAcceptInvalidHostnames": true})"));
    ASSERT_TRUE(settings.has_value()) << settings.error().message;
    // The extra parentheses keep the comma in the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(settings->endpoints, (std::vector<std::string>{"http://a.example/1", "https://b.example/2"}));
    EXPECT_EQ(settings->pubkey, "k");
    EXPECT_EQ(settings->installMode, InstallMode::Quiet);
    EXPECT_EQ(settings->installerArgs, (std::vector<std::string>{"/D=C:\\x", "/Y"}));
    EXPECT_TRUE(settings->dangerousAcceptInvalidCerts);
    EXPECT_TRUE(settings->dangerousAcceptInvalidHostnames);
    EXPECT_EQ(parseUpdaterSettings(json::parse(R"({"pubkey": "k", "windows": {"installMode": "basicUi"}})"))
                  ->installMode,
              InstallMode::BasicUi);
}

// The scheme is matched without regard to case, and one insecure entry rejects the whole list even
// when a secure one comes before it.
TEST(UpdaterSettings, EndpointsMustUseHttpsUnlessInsecureTransportIsAllowed) {
    const struct {
        const char* endpoints;
        bool accepted;
    } cases[] = {
        {R"(["https://a.example/latest.json"])", true},
        {R"(["HTTPS://a.example/latest.json"])", true},
        {R"(["http://a.example/latest.json"])", false},
        {R"(["https://a.example/", "ftp://b.example/"])", false},
        {R"(["wss://a.example/"])", false},
    };
    for (const auto& c : cases) {
        json config{{"pubkey", "k"}, {"endpoints", json::parse(c.endpoints)}};
        const auto strict = loadUpdaterSettings(config);
        EXPECT_EQ(strict.has_value(), c.accepted) << c.endpoints;
        if (!strict) {
            EXPECT_EQ(strict.error().kind, UpdaterErrorKind::InsecureEndpoint);
            EXPECT_EQ(strict.error().message,
                      "The configured updater endpoint must use a secure protocol like `https`.");
        }
        // The same endpoints must now load. The ftp and wss rows show that the flag lifts the
        // restriction for other schemes too, not only for http.
        config["dangerousInsecureTransportProtocol"] = true;
        EXPECT_TRUE(loadUpdaterSettings(config).has_value()) << c.endpoints;
    }
}

TEST(UpdaterSettings, RejectsMalformedSettings) {
    // A value of the wrong type, an unknown install mode or an absent pubkey is a Settings error.
    // An endpoint that is a string but has no scheme, such as latest.json, is a Url error instead.
    const struct {
        const char* config;
        UpdaterErrorKind kind;
    } cases[] = {
        {R"({"pubkey": "k", "windows": {"installMode": "silent"}})", UpdaterErrorKind::Settings},
        {R"({"pubkey": "k", "windows": {"installerArgs": "/S"}})", UpdaterErrorKind::Settings},
        {R"({"pubkey": "k", "endpoints": "https://a/"})", UpdaterErrorKind::Settings},
        {R"({"endpoints": ["https://a/"]})", UpdaterErrorKind::Settings},
        {R"({"pubkey": "k", "dangerousAcceptInvalidCerts": "yes"})", UpdaterErrorKind::Settings},
        {R"({"pubkey": "k", "endpoints": ["latest.json"]})", UpdaterErrorKind::Url},
        {R"([])", UpdaterErrorKind::Settings},
    };
    for (const auto& c : cases) {
        const auto settings = parseUpdaterSettings(json::parse(c.config));
        // Reading error() from a result that holds a value is undefined, so the test stops at the
        // first configuration wrongly accepted.
        ASSERT_FALSE(settings.has_value()) << c.config;
        EXPECT_EQ(settings.error().kind, c.kind) << c.config;
    }
}

} // namespace
} // namespace launcher::update
