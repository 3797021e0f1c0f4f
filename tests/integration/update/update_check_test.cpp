// The check against a real HTTPS server on loopback.
#include "support/async_result.hpp"
#include "update/update_check.hpp"
#include "update_loopback.hpp"

#include <gtest/gtest.h>

namespace launcher::update::testing {
namespace {

using nlohmann::json;
using test::TestServer;

// Turns the callback interface into a plain call: `get` blocks until the check has delivered its
// result. The client is only borrowed, so it has to live until then.
CheckResult checkNow(net::HttpClient& http, SelfUpdater updater) {
    test::AsyncResult<CheckResult> result;
    checkForUpdate(http, std::move(updater), result.callback());
    return result.get();
}

// Port 444 gives this endpoint a connect-to entry of its own, so a test can make it refuse
// connections while the feed on the default port 443 still answers.
const std::string second = "https://launcher.tarvel.invalid:444/latest.json";

// Each case gets its own server and client. The outcome shows which endpoint decided, and the
// number of requests shows whether the later endpoints were asked at all.
TEST(UpdateCheck, EndpointsAreAskedInTurnUntilOneDecides) {
    const json valid = manifest("v1.0.2", packageUrl, "c2lnbmF0dXJl");
    const json noUrl = {{"version", "1.0.2"}, {"signature", "c2ln"}};
    const auto releaseAt = [&](std::string_view path, const json& body) {
        return json{{"path", path}, {"body", body.dump()}};
    };
    struct Case {
        const char* name;
        json routes;
        std::vector<std::string> endpoints;
        // Decides where port 444 leads: to the test server, or to a loopback port that refuses. It
        // matters only to the case that uses `second`.
        bool secondReachable;
        // The version offered, "none" for no update, else the error text (a prefix of it).
        std::string outcome;
        // Counts what reached the server. A refused connection does not show up here, so the case
        // with the unreachable endpoint expects 1 although two endpoints are tried.
        std::size_t requests;
    };
    // The rows differ in what ends the search. A 204 or a body that is not JSON stops it after 1
    // request, while a manifest without `url` lets the second endpoint be asked, giving 2
    // requests, and its error still wins over the later 500. In the endless row the text is 65536
    // blanks, so 64 repeats make exactly 4 MiB and anything beyond that is over the limit.
    const std::vector<Case> cases = {
        {"204 ends the check with no update, even before other endpoints",
         json::array({{{"path", "/latest.json"}, {"status", 204}}, releaseAt("/second.json", valid)}),
         {std::string(feedUrl), "https://launcher.tarvel.invalid/second.json"},
         true,
         "none",
         1},
        {"a 404 from the only endpoint",
         json::array({{{"path", "/latest.json"}, {"status", 404}, {"body", "gone"}}}),
         {std::string(feedUrl)},
         true,
         "Could not fetch a valid release JSON from the remote",
         1},
        {"an unreachable endpoint is forgotten when the next one answers",
         json::array({releaseAt("/latest.json", valid)}),
         {second, std::string(feedUrl)},
         false,
         "1.0.2",
         1},
        {"the manifest error of the first endpoint decides over a 500 from the second",
         json::array({releaseAt("/latest.json", noUrl), {{"path", "/second.json"}, {"status", 500}}}),
         {std::string(feedUrl), "https://launcher.tarvel.invalid/second.json"},
         true,
         "the `url` field was not set on the updater response",
         2},
        {"a body that is not JSON ends the check before the next endpoint",
         json::array({{{"path", "/latest.json"}, {"body", "<html>"}}, releaseAt("/second.json", valid)}),
         {std::string(feedUrl), "https://launcher.tarvel.invalid/second.json"},
         true,
         "error decoding response body",
         1},
        {"the running version is not newer",
         json::array({releaseAt("/latest.json", manifest("1.0.1", packageUrl, "c2ln"))}),
         {std::string(feedUrl)},
         true,
         "none",
         1},
        {"a manifest without end is cut off",
         json::array({{{"path", "/latest.json"}, {"endless", {{"text", std::string(65536, ' ')}}}}}),
         {std::string(feedUrl)},
         true,
         "the update manifest is larger than 4 MiB",
         1},
    };
    for (const Case& c : cases) {
        TestServer server(c.routes);
        // The extra entry is added to the server's own mapping for port 443, so the feed address
        // works in every case.
        useServer(server,
                  {c.secondReachable ? server.connectTo(test::testHost, 444) : refusedConnectTo(444)});
        net::HttpClient http;
        const CheckResult result = checkNow(http, makeUpdater(updaterSettings(c.endpoints)));
        // The result has two layers: the outer one tells success from error, the inner one is
        // empty when there is nothing to install. "none" therefore needs a value outside and no
        // value inside.
        if (c.outcome == "none") {
            ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
            EXPECT_FALSE(result->has_value()) << c.name;
        } else if (c.outcome == "1.0.2") {
            ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
            ASSERT_TRUE(result->has_value()) << c.name;
            // The manifest says "v1.0.2", but the version is expected without the "v", while
            // `rawJson` has to keep the manifest unchanged.
            EXPECT_EQ((*result)->version, "1.0.2") << c.name;
            EXPECT_EQ((*result)->downloadUrl, packageUrl) << c.name;
            EXPECT_EQ((*result)->rawJson, valid) << c.name;
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_TRUE(result.error().message.starts_with(c.outcome))
                << c.name << ": " << result.error().message;
        }
        // For a 204 with a second endpoint configured, this is what proves that the second one was
        // left alone.
        EXPECT_EQ(server.requests().size(), c.requests) << c.name;
    }
}

// The server has no routes and is never reached, since the only endpoint uses the refused port
// 444. With no answer from any endpoint, the connection error itself has to come back, not the
// message about a missing valid release.
TEST(UpdateCheck, AnUnreachableFeedIsAnHttpError) {
    TestServer server(json::array());
    useServer(server, {refusedConnectTo(444)});
    net::HttpClient http;
    const CheckResult result = checkNow(http, makeUpdater(updaterSettings({second})));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, UpdaterErrorKind::Http);
    EXPECT_TRUE(result.error().message.starts_with("error sending request for url (" + second + "): "))
        << result.error().message;
}

TEST(UpdateCheck, TheRequestNamesWhatItAsksFor) {
    // The path is spelled as it must arrive: the "+" of the version is escaped as %2B. The query
    // is not part of the route, and any other path would not get the 204 that makes both checks
    // succeed.
    TestServer server(json::array({{{"path", "/windows/x86_64/1.0.1-rc.1%2Bb5"}, {"status", 204}}}));
    useServer(server);
    net::HttpClient http;
    ApplicationIdentity identity = launcherIdentity();
    identity.version = "1.0.1-rc.1+b5";
    const auto settings = updaterSettings(
        {"https://launcher.tarvel.invalid/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}"});
    ASSERT_TRUE(checkNow(http, makeUpdater(settings, identity)).has_value());

    SelfUpdater withAccept = makeUpdater(settings, identity);
    // The own `Accept` has to replace the default "application/json", while `X-Channel` is simply
    // added.
    withAccept.headers = {{"Accept", "application/vnd.tarvel+json"}, {"X-Channel", "beta"}};
    ASSERT_TRUE(checkNow(http, std::move(withAccept)).has_value());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].target, "/windows/x86_64/1.0.1-rc.1%2Bb5?b=nsis");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), "Tarvel-Launcher-updater/1.0.1");
    EXPECT_EQ(requests[1].header("Accept"), "application/vnd.tarvel+json");
    EXPECT_EQ(requests[1].header("X-Channel"), "beta");
}

TEST(UpdateCheck, AManifestWithoutThisPlatformFailsEvenWhenItIsOlder) {
    // Version 0.9.0 is older than the running 1.0.1, so comparing versions first would end quietly
    // with no update. The missing entry for an NSIS build has to be reported before that
    // comparison counts.
    const json onlyMsi = {
        {"version", "0.9.0"},
        {"platforms", {{"windows-x86_64-msi", {{"url", packageUrl}, {"signature", "c2ln"}}}}}};
    TestServer server(json::array({{{"path", "/latest.json"}, {"body", onlyMsi.dump()}}}));
    useServer(server);
    net::HttpClient http;
    const CheckResult result = checkNow(http, makeUpdater(updaterSettings({std::string(feedUrl)})));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, UpdaterErrorKind::PlatformMissing);
    // The message lists the keys that were looked up, the one with the bundle type before the
    // plain one.
    EXPECT_NE(result.error().message.find("[\"windows-x86_64-nsis\", \"windows-x86_64\"]"), std::string::npos)
        << result.error().message;
}

} // namespace
} // namespace launcher::update::testing
