// The page's fetch through the facility, with the real scope check, against a loopback server.
#include "../net/loopback.hpp"
#include "facilities/http_facility.hpp"
#include "support/async_result.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace launcher::facilities {
namespace {

using nlohmann::json;

// Calls one operation of the facility with the launcher host granted and waits for the answer.
bridge::Answer call(HttpFacility& facility, std::string_view operation, json arguments) {
    test::AsyncResult<bridge::Answer> answer;
    bridge::Invocation invocation{std::string("plugin:http|") + std::string(operation),
                                  std::move(arguments),
                                  {"main", "main", "tarvel://localhost/"},
                                  {},
                                  {{json{{"url", "https://launcher.tarvel.invalid/*"}}}, {}},
                                  bridge::Responder(answer.callback())};
    facility.invoke(operation, std::move(invocation));
    return answer.get();
}

// What is sent is the URL the scope check read, so that no server can read the page's text as
// another path than the one that was allowed.
TEST(HttpFacility, SendsTheUrlTheScopeCheckRead) {
    test::TestServer server(json::array({{{"path", "/stats.json"}, {"body", "[]"}}}));
    net::useTestHooks({server.connectTo()});
    const test::TempDir userFolder;
    net::HttpClient http;
    HttpFacility facility(std::make_shared<net::FetchService>(
        http, net::FetchSettings{"tarvel://localhost", userFolder.path(), net::defaultFetchUserAgent()}));

    const bridge::Answer prepared = call(
        facility, "fetch",
        {{"clientConfig",
          {{"method", "GET"}, {"url", "https://LAUNCHER.tarvel.invalid/a/%2E%2e/stats.json"}, {"headers", json::array()},
           {"data", nullptr}}}});
    ASSERT_FALSE(prepared.isError()) << prepared.json();
    const bridge::Answer sent = call(facility, "fetch_send", {{"rid", prepared.json()}});
    ASSERT_FALSE(sent.isError()) << sent.json();

    EXPECT_EQ(sent.json().at("status"), 200);
    EXPECT_EQ(sent.json().at("url"), "https://launcher.tarvel.invalid/stats.json");
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests().front().target, "/stats.json");
}

} // namespace
} // namespace launcher::facilities
