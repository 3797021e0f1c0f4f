// The page's fetch through the facility, with the real scope check, against a loopback server.
#include "../net/loopback.hpp"
#include "facilities/http_facility.hpp"
#include "support/async_result.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace launcher::facilities {
namespace {

using nlohmann::json;

// A loopback server that also answers for other.tarvel.invalid, and the facility over a client made
// once the test hooks point there.
class FacilityOnLoopback {
public:
    explicit FacilityOnLoopback(const json& routes) : server(routes) {
        net::useTestHooks({server.connectTo(), server.connectTo("other.tarvel.invalid")});
        m_http = std::make_unique<net::HttpClient>();
        m_facility = std::make_unique<HttpFacility>(std::make_shared<net::FetchService>(
            *m_http,
            net::FetchSettings{"tarvel://localhost", m_userFolder.path(), net::defaultFetchUserAgent()}));
    }

    // Calls one operation with the launcher host granted and waits for the answer.
    bridge::Answer call(std::string_view operation, json arguments) {
        test::AsyncResult<bridge::Answer> answer;
        bridge::Invocation invocation{std::string("plugin:http|") + std::string(operation),
                                      std::move(arguments),
                                      {"main", "main", "tarvel://localhost/"},
                                      {},
                                      {{json{{"url", "https://launcher.tarvel.invalid/*"}}}, {}},
                                      bridge::Responder(answer.callback())};
        m_facility->invoke(operation, std::move(invocation));
        return answer.get();
    }

    // Prepares and sends a GET of `url` with the page's `headers`: the answer to fetch_send.
    bridge::Answer send(std::string_view url, json headers = json::array()) {
        const bridge::Answer prepared =
            call("fetch",
                 {{"clientConfig",
                   {{"method", "GET"}, {"url", url}, {"headers", std::move(headers)}, {"data", nullptr}}}});
        EXPECT_FALSE(prepared.isError()) << prepared.json();
        return call("fetch_send", {{"rid", prepared.json()}});
    }

    test::TestServer server;

private:
    test::TempDir m_userFolder;
    std::unique_ptr<net::HttpClient> m_http;
    std::unique_ptr<HttpFacility> m_facility;
};

// What is sent is the URL the scope check read, so that no server can read the page's text as
// another path than the one that was allowed.
TEST(HttpFacility, SendsTheUrlTheScopeCheckRead) {
    FacilityOnLoopback loopback(json::array({{{"path", "/stats.json"}, {"body", "[]"}}}));
    const bridge::Answer sent = loopback.send("https://LAUNCHER.tarvel.invalid/a/%2E%2e/stats.json");
    ASSERT_FALSE(sent.isError()) << sent.json();

    EXPECT_EQ(sent.json().at("status"), 200);
    EXPECT_EQ(sent.json().at("url"), "https://launcher.tarvel.invalid/stats.json");
    ASSERT_EQ(loopback.server.requests().size(), 1U);
    EXPECT_EQ(loopback.server.requests().front().target, "/stats.json");
}

TEST(HttpFacility, AFetchReachesTheServerAsTheLauncherPageWhateverThePageSays) {
    FacilityOnLoopback loopback(json::array({{{"path", "/stats.json"}, {"body", "[]"}}}));
    const bridge::Answer sent = loopback.send("https://launcher.tarvel.invalid/stats.json",
                                              json::array({json::array({"Origin", "https://evil.example"})}));
    ASSERT_FALSE(sent.isError()) << sent.json();

    const auto requests = loopback.server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].header("Origin"), "tarvel://localhost");
    EXPECT_EQ(requests[0].header("User-Agent"), "tarvel-launcher-http/1.0.1");
}

TEST(HttpFacility, ARedirectOutOfTheGrantedScopeIsRefused) {
    // other.tarvel.invalid reaches the same server: had the hop been followed, it would show.
    FacilityOnLoopback loopback(
        json::array({{{"path", "/away"}, {"redirect", "https://other.tarvel.invalid/stats.json"}},
                     {{"path", "/stats.json"}, {"body", "[]"}}}));
    const bridge::Answer sent = loopback.send("https://launcher.tarvel.invalid/away");
    ASSERT_TRUE(sent.isError()) << sent.json();
    EXPECT_EQ(sent.json(),
              "url not allowed on the configured scope: https://other.tarvel.invalid/stats.json");
    const auto requests = loopback.server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].path, "/away");
}

} // namespace
} // namespace launcher::facilities
