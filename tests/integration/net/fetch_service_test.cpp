/*
 * Drives a real HttpClient and FetchService against a loopback server and checks both ends: what
 * the caller is answered and what the server recorded. A call takes steps: fetch() checks a
 * ClientConfig against a scope and gives a request id, send() turns that id into a response, and
 * the body is then read in pieces under an id of its own. Test hooks lead the launcher's host
 * names to the server and have to be set before the client is made, so a test that changes them
 * builds a new Fetcher. Where something must not be sent, the server's counts are the proof.
 */
#include "loopback.hpp"
#include "net/fetch_service.hpp"
#include "support/async_result.hpp"
#include "support/environment.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

namespace launcher::net {
namespace {

using nlohmann::json;
using test::TestServer;

// Given to the service as its origin; the tests expect it in the Origin header of requests even
// when the caller sets another one.
constexpr std::string_view assetOrigin = "tarvel://localhost";

ClientConfig getConfig(std::string_view path) {
    ClientConfig config;
    config.url = std::string(launcherUrl) + std::string(path);
    return config;
}

// A fetch service with its own client, made after the test hooks are set.
struct Fetcher {
    // A folder makes the cookies persistent in a file there; nullopt keeps them within this
    // client.
    explicit Fetcher(std::optional<std::filesystem::path> cookieFolder)
        : fetch(http, {std::string(assetOrigin), std::move(cookieFolder), defaultFetchUserAgent()}) {}

    // Has to be declared before fetch, which is built from it. Members are destroyed in reverse,
    // so the service also goes before its client.
    HttpClient http;
    FetchService fetch;
};

class FetchServiceTest : public ::testing::Test {
protected:
    // The order matters: the hooks need the port of a running server, and the client is made once
    // they are set.
    void start(const json& routes) {
        server = std::make_unique<TestServer>(routes);
        // The second entry brings a host outside the launcher scope to the same server, so a
        // request that should have been refused would be recorded there.
        useTestHooks({server->connectTo(), server->connectTo("other.tarvel.invalid")});
        fetcher = std::make_unique<Fetcher>(userFolder.path() / "com.tarvel.launcher");
    }

    // Destruction runs from the bottom up: first the fetcher, then the server it talks to, and
    // last the folder that holds its cookie file.
    test::TempDir userFolder;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<Fetcher> fetcher;
};

TEST_F(FetchServiceTest, RefusalsComeBeforeAnythingIsSent) {
    start(json::array({{{"path", "/stats.json"}, {"body", "[]"}}}));
    // Starts from a config that would be accepted and changes one thing, so the expected error can
    // come from that change alone.
    const auto with = [](auto change) {
        ClientConfig config = getConfig("/stats.json");
        change(config);
        return config;
    };
    // The scope looks at scheme, host and port together: http, another host and port 8443 are each
    // refused. The header value with CR LF would otherwise add a second header line to the
    // request.
    const struct {
        ClientConfig config;
        std::string error;
    } cases[] = {
        {with([](ClientConfig& c) { c.headers = {{"Bad Name", "x"}}; }), "invalid header name: Bad Name"},
        {with([](ClientConfig& c) { c.headers = {{"X-Test", "a\r\nInjected: 1"}}; }),
         "invalid value for header X-Test"},
        {with([](ClientConfig& c) { c.url = "ftp://launcher.tarvel.invalid/stats.json"; }),
         "scheme ftp not supported"},
        {with([](ClientConfig& c) { c.url = "file:///etc/passwd"; }), "scheme file not supported"},
        {with([](ClientConfig& c) { c.url = "https://other.tarvel.invalid/stats.json"; }),
         "url not allowed on the configured scope: https://other.tarvel.invalid/stats.json"},
        {with([](ClientConfig& c) { c.url = "http://launcher.tarvel.invalid/stats.json"; }),
         "url not allowed on the configured scope: http://launcher.tarvel.invalid/stats.json"},
        {with([](ClientConfig& c) { c.url = "https://launcher.tarvel.invalid:8443/stats.json"; }),
         "url not allowed on the configured scope: https://launcher.tarvel.invalid:8443/stats.json"},
        {with([](ClientConfig& c) { c.danger = DangerSettings{true, false}; }),
         "dangerous settings used but are not enabled"},
        {with([](ClientConfig& c) { c.danger = DangerSettings{false, true}; }),
         "dangerous settings used but are not enabled"},
        {with([](ClientConfig& c) { c.proxy = true; }), "proxy settings are not supported"},
        {with([](ClientConfig& c) { c.data = Bytes{1}; }), "request with GET/HEAD method cannot have body"},
        {with([](ClientConfig& c) { c.url = "stats.json"; }), "invalid URL: stats.json"},
        {with([](ClientConfig& c) { c.url = "data:;base64,%%%"; }),
         "invalid data URL: the body is not valid Base64"},
    };
    for (const auto& [config, error] : cases) {
        // send() is never reached: fetch() itself has to answer the refusal, without giving out a
        // request id.
        const auto prepared = fetcher->fetch.fetch(config, launcherHostScope);
        ASSERT_FALSE(prepared.has_value()) << config.url;
        EXPECT_EQ(prepared.error(), error);
    }
    // Connections are counted and not just requests, so a refused call may not even open a socket.
    EXPECT_EQ(server->connections(), 0U);

    // The same server does see an allowed request, also one with danger settings left off.
    ClientConfig allowed = getConfig("/stats.json");
    // Only a flag that is set is refused; the mere presence of the danger settings is not an
    // error.
    allowed.danger = DangerSettings{false, false};
    const auto fetched = fetchAll(fetcher->fetch, allowed);
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fetched->body, "[]");
    EXPECT_EQ(server->requests().size(), 1U);
}

TEST_F(FetchServiceTest, ResponseCarriesStatusTextUrlAndHeaders) {
    start(json::array({{{"path", "/stats.json"},
                        {"status", 404},
                        {"headers", {{"Content-Type", "application/json"}, {"X-Feed", "a"}}},
                        {"body", "{}"}}}));
    const auto fetched = fetchAll(fetcher->fetch, getConfig("/stats.json"));
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    const FetchResponse& response = fetched->response;
    // An HTTP error status is still a successful fetch. The error side of the result is kept for
    // refusals and failed transfers, so the page sees the 404 with its headers and body.
    EXPECT_EQ(response.status, 404U);
    EXPECT_EQ(response.statusText, "Not Found");
    EXPECT_EQ(response.url, "https://launcher.tarvel.invalid/stats.json");
    // The server sent "Content-Type"; finding it in lower case shows that the lookup ignores case.
    EXPECT_EQ(findHeader(response.headers, "content-type"), "application/json");
    EXPECT_EQ(findHeader(response.headers, "X-Feed"), "a");
    EXPECT_EQ(fetched->body, "{}");
}

TEST_F(FetchServiceTest, TheClientsOwnHeadersArriveAndForbiddenOnesDoNot) {
    start(json::array({{{"path", "/echo"}, {"body", "ok"}}}));
    ClientConfig post = getConfig("/echo");
    post.method = "POST";
    // X-Custom is the control that the caller's headers are passed on at all. Of the others, Host
    // and Origin must arrive with the client's own values, and Cookie must not arrive.
    post.headers = {{"X-Custom", "1"},
                    {"Host", "evil.example"},
                    {"Cookie", "stolen=1"},
                    {"Origin", "https://evil.example"},
                    {"Range", "bytes=0-1"}};
    ASSERT_TRUE(fetchAll(fetcher->fetch, post).has_value());
    ClientConfig ownAgent = getConfig("/echo");
    ownAgent.headers = {{"User-Agent", "page-agent/2"}};
    ASSERT_TRUE(fetchAll(fetcher->fetch, ownAgent).has_value());

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2U);
    const test::RecordedRequest& first = requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.header("Origin"), "tarvel://localhost");
    EXPECT_EQ(first.header("User-Agent"), "tarvel-launcher-http/1.0.1");
    EXPECT_EQ(first.header("X-Custom"), "1");
    EXPECT_EQ(first.header("Host"), "launcher.tarvel.invalid");
    // A POST without data states its empty body with a length of 0, and no Content-Type is made up
    // for it.
    EXPECT_EQ(first.header("Content-Length"), "0");
    // Asks the server for an uncompressed body.
    EXPECT_EQ(first.header("Accept-Encoding"), "identity");
    EXPECT_FALSE(first.header("Cookie").has_value());
    EXPECT_FALSE(first.header("Content-Type").has_value());
    // The user agent is the exception among the client's own headers: the caller's value replaces
    // the default, while Origin stays fixed.
    EXPECT_EQ(requests[1].header("User-Agent"), "page-agent/2");
    EXPECT_EQ(requests[1].header("Origin"), "tarvel://localhost");
}

TEST_F(FetchServiceTest, ASameHostRedirectIsFollowed) {
    // The target is relative and has to be resolved against the URL of the request before it is
    // checked and followed.
    start(json::array({{{"path", "/old-stats"}, {"status", 301}, {"redirect", "/stats.json"}},
                       {{"path", "/stats.json"}, {"body", "[{\"address\":\"a\"}]"}}}));
    const auto fetched = fetchAll(fetcher->fetch, getConfig("/old-stats"));
    ASSERT_TRUE(fetched.has_value()) << fetched.error();
    EXPECT_EQ(fetched->response.status, 200U);
    // The URL reported is that of the last hop, not the one that was asked for.
    EXPECT_EQ(fetched->response.url, "https://launcher.tarvel.invalid/stats.json");
    EXPECT_EQ(fetched->body, "[{\"address\":\"a\"}]");
    ASSERT_EQ(server->requests().size(), 2U);
    EXPECT_EQ(server->requests()[1].header("Origin"), "tarvel://localhost");
}

TEST_F(FetchServiceTest, ARedirectOutOfScopeIsRefused) {
    // other.tarvel.invalid is mapped to the same server: had the hop been followed, it would show.
    start(json::array({{{"path", "/away"}, {"redirect", "https://other.tarvel.invalid/stats.json"}},
                       {{"path", "/stats.json"}, {"body", "[]"}}}));
    const auto fetched = fetchAll(fetcher->fetch, getConfig("/away"));
    ASSERT_FALSE(fetched.has_value());
    EXPECT_EQ(fetched.error(),
              "url not allowed on the configured scope: https://other.tarvel.invalid/stats.json");
    // The first hop is in scope and is sent; the refusal comes when its redirect is read. One
    // request and no second is therefore the exact count.
    ASSERT_EQ(server->requests().size(), 1U);
    EXPECT_EQ(server->requests()[0].path, "/away");
}

TEST_F(FetchServiceTest, ARedirectFromHttpsToHttpIsRefused) {
    // This server has to run first, because its port goes into the redirect that the other one
    // answers. That is also why start() is not used here.
    TestServer plain(json::array({{{"path", "/stats.json"}, {"body", "[]"}}}), test::Transport::Http);
    const std::string target =
        "http://launcher.tarvel.invalid:" + std::to_string(plain.port()) + "/stats.json";
    server = std::make_unique<TestServer>(json::array({{{"path", "/down"}, {"redirect", target}}}));
    useTestHooks({server->connectTo()});
    fetcher = std::make_unique<Fetcher>(userFolder.path());

    // Lets each URL through unchanged. With the launcher scope the http target would already be
    // refused as out of scope, and the check for the step down from https would not be reached.
    const auto allowAll = [](std::string_view url) -> std::expected<std::string, std::string> {
        return std::string(url);
    };
    // The two steps are done separately because the scope is passed to fetch(), while the redirect
    // is met only during the send.
    const auto request = fetcher->fetch.fetch(getConfig("/down"), allowAll);
    ASSERT_TRUE(request.has_value());
    const auto response = sendNow(fetcher->fetch, *request);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error(), "redirect from https to http refused: " + target);
    EXPECT_EQ(plain.connections(), 0U);
}

// Path=/ makes the cookie set by /login valid for /check too, and Max-Age keeps it for 3600
// seconds, well beyond the length of a test.
json loginRoutes() {
    return json::array(
        {{{"path", "/login"}, {"headers", {{"Set-Cookie", "session=abc123; Path=/; Max-Age=3600"}}}},
         {{"path", "/check"}, {"body", "ok"}}});
}

TEST_F(FetchServiceTest, TheCookieFileIsReadableByItsOwnerOnly) {
    start(loginRoutes());
    ASSERT_TRUE(fetchAll(fetcher->fetch, getConfig("/login")).has_value());
    const std::filesystem::path jar = userFolder.path() / "com.tarvel.launcher" / ".cookies";
    // The file has to exist as soon as the answer has been read, while the client that wrote it is
    // still alive.
    ASSERT_TRUE(std::filesystem::exists(jar));
    // Compared for equality, so a single additional bit, such as read access for the group, fails
    // the test.
    EXPECT_EQ(std::filesystem::status(jar).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(FetchServiceTest, CookiesAreKeptInTheCookieFile) {
    start(loginRoutes());
    ASSERT_TRUE(fetchAll(fetcher->fetch, getConfig("/login")).has_value());

    const std::filesystem::path jar = userFolder.path() / "com.tarvel.launcher" / ".cookies";
    ASSERT_TRUE(std::filesystem::exists(jar));
    std::stringstream content;
    content << std::ifstream(jar).rdbuf();
    // The cookie file holds one cookie per line with fields separated by tabs, the name directly
    // before the value.
    EXPECT_NE(content.str().find("session\tabc123"), std::string::npos) << content.str();

    ASSERT_TRUE(fetchAll(fetcher->fetch, getConfig("/check")).has_value());
    // A new client, as in the next run of the program, reads the file.
    fetcher = std::make_unique<Fetcher>(userFolder.path() / "com.tarvel.launcher");
    ASSERT_TRUE(fetchAll(fetcher->fetch, getConfig("/check")).has_value());
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3U);
    // requests[0] is the login. The second request comes from the client that received the cookie,
    // the third from a new one that can know it only from the file.
    EXPECT_EQ(requests[1].header("Cookie"), "session=abc123");
    EXPECT_EQ(requests[2].header("Cookie"), "session=abc123");
}

TEST_F(FetchServiceTest, WithoutACookieFolderCookiesLastAsLongAsTheClientAndAreWrittenNowhere) {
    start(loginRoutes());
    // Where a file could go: the folder the process works in and the temporary directory.
    const test::TempDir scratch;
    const auto oldDirectory = std::filesystem::current_path();
    {
        std::filesystem::current_path(scratch.path());
        // Together with the change of working folder this leads both likely places to scratch, so
        // one check for emptiness covers them.
        const test::ScopedTemporaryDirectory temporary(scratch.path());

        // Replaces the fetcher from start(), which had a cookie folder but has sent nothing;
        // userFolder must therefore still be empty at the end.
        fetcher = std::make_unique<Fetcher>(std::nullopt);
        ASSERT_TRUE(fetchAll(fetcher->fetch, getConfig("/login")).has_value());
        ASSERT_TRUE(fetchAll(fetcher->fetch, getConfig("/check")).has_value());
        // The replacement has neither a file nor the memory of the old client, so its request must
        // arrive without the cookie.
        fetcher = std::make_unique<Fetcher>(std::nullopt);
        ASSERT_TRUE(fetchAll(fetcher->fetch, getConfig("/check")).has_value());
        // The process has to leave scratch before that folder is deleted at the end of the test.
        std::filesystem::current_path(oldDirectory);
    }
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[1].header("Cookie"), "session=abc123");
    EXPECT_FALSE(requests[2].header("Cookie").has_value());
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    EXPECT_TRUE(std::filesystem::is_empty(userFolder.path()));
}

TEST_F(FetchServiceTest, AServerThatNeverAnswersHoldsUpOnlyItsOwnCalls) {
    constexpr int hangingCalls = 100;
    start(json::array({{{"path", "/stats.json"}, {"body", "[]"}}, {{"path", "/hang"}, {"hang", true}}}));
    std::vector<ResourceId> hanging;
    // Held by pointer so that each result keeps its address while the vector grows; their
    // callbacks are already with the service by then.
    std::vector<std::unique_ptr<test::AsyncResult<std::expected<FetchResponse, std::string>>>> answers;
    for (int i = 0; i < hangingCalls; ++i) {
        const auto request = fetcher->fetch.fetch(getConfig("/hang"), launcherHostScope);
        ASSERT_TRUE(request.has_value());
        hanging.push_back(*request);
        answers.push_back(std::make_unique<test::AsyncResult<std::expected<FetchResponse, std::string>>>());
        fetcher->fetch.send(*request, answers.back()->callback());
    }
    // Every one of them is on the wire at once, none queued behind another.
    const auto hangingRequests = [&] {
        const auto requests = server->requests();
        return std::ranges::count(requests, std::string("/hang"), &test::RecordedRequest::path);
    };
    // Waits up to 600 times 100 ms, one minute, and stops as soon as the hundred requests are
    // seen. Running out of time is not an error here; the comparison after the loop reports it.
    for (int wait = 0; wait < 600 && hangingRequests() < hangingCalls; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(hangingRequests(), hangingCalls);

    // Ordinary calls have to complete through the same service and client while the hundred are
    // still open.
    for (int i = 0; i < 10; ++i) {
        const auto fetched = fetchAll(fetcher->fetch, getConfig("/stats.json"));
        ASSERT_TRUE(fetched.has_value()) << fetched.error();
        EXPECT_EQ(fetched->body, "[]");
    }
    // Shows that the ten calls did not merely wait for the hanging ones to finish: not one of
    // those has been answered so far.
    EXPECT_TRUE(std::ranges::none_of(answers, [](const auto& answer) { return answer->ready(); }));

    // Cancelling has to answer the waiting callback with an error. If it were dropped silently,
    // the get() calls below would have nothing to return.
    for (const ResourceId request : hanging) {
        fetcher->fetch.cancel(request);
    }
    for (const auto& answer : answers) {
        const auto cancelled = answer->get();
        ASSERT_FALSE(cancelled.has_value());
        EXPECT_EQ(cancelled.error(), "request cancelled");
    }
}

TEST_F(FetchServiceTest, BodiesAreReadPieceByPieceUntilTheEndMarker) {
    std::string big;
    // Counts "0,1,2," and so on up to at least 4 MiB, or 4194304 bytes. As the text does not
    // repeat, a lost, doubled or swapped piece changes the result.
    for (int i = 0; big.size() < 4 * 1024 * 1024; ++i) {
        big += std::to_string(i) + ",";
    }
    // The first body is 13 bytes sent chunked in 3 pieces with 20 ms delays, so its length is not
    // known ahead and the reader has to wait between pieces. The second is large and comes without
    // such delays.
    start(json::array({{{"path", "/drip"},
                        {"body", "one-two-three"},
                        {"chunked", true},
                        {"drip", {{"pieces", 3}, {"delayMs", 20}}}},
                       {{"path", "/big"}, {"body", big}}}));
    for (const auto& [path, body] :
         {std::pair<std::string_view, std::string_view>{"/drip", "one-two-three"}, {"/big", big}}) {
        const auto request = fetcher->fetch.fetch(getConfig(path), launcherHostScope);
        ASSERT_TRUE(request.has_value());
        const auto response = sendNow(fetcher->fetch, *request);
        ASSERT_TRUE(response.has_value()) << response.error();
        const auto read = readAll(fetcher->fetch, response->body);
        ASSERT_TRUE(read.has_value()) << read.error();
        // A plain comparison within EXPECT_TRUE, because EXPECT_EQ would print both bodies,
        // megabytes of them, on a failure.
        EXPECT_TRUE(*read == body) << path << ": " << read->size() << " bytes";
        // The body is gone once its end was read; so is the request.
        test::AsyncResult<std::expected<Bytes, std::string>> after;
        fetcher->fetch.readBody(response->body, after.callback());
        EXPECT_EQ(after.get().error(), "resource id " + std::to_string(response->body) + " is invalid");
        EXPECT_EQ(sendNow(fetcher->fetch, *request).error(),
                  "resource id " + std::to_string(*request) + " is invalid");
    }
}

// A body that breaks off answers its error once and is then gone, as after its end: nothing else
// lets go of it for a caller that stops at the error.
TEST_F(FetchServiceTest, ABodyIsReleasedOnceItsErrorHasBeenRead) {
    // The head promises 1000 bytes, but the body has 5 and the connection then closes, so the
    // transfer ends 995 bytes short.
    start(json::array({{{"path", "/cut"},
                        {"body", "short"},
                        {"headers", json::array({json::array({"Content-Length", "1000"}),
                                                 json::array({"Connection", "close"})})}}}));
    const auto request = fetcher->fetch.fetch(getConfig("/cut"), launcherHostScope);
    ASSERT_TRUE(request.has_value());
    const auto response = sendNow(fetcher->fetch, *request);
    // The head arrived whole, so the send succeeds; the break shows only when the body is read.
    ASSERT_TRUE(response.has_value()) << response.error();
    const auto read = readAll(fetcher->fetch, response->body);
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().starts_with("error reading the response body from url (")) << read.error();
    test::AsyncResult<std::expected<Bytes, std::string>> after;
    fetcher->fetch.readBody(response->body, after.callback());
    EXPECT_EQ(after.get().error(), "resource id " + std::to_string(response->body) + " is invalid");
}

TEST_F(FetchServiceTest, ReleasingABodyEndsAWaitingRead) {
    // The server sends the head and then nothing more, so the send completes while a read of the
    // body has to wait.
    start(json::array({{{"path", "/slow"}, {"body", "never sent"}, {"hangAfterHead", true}}}));
    const auto request = fetcher->fetch.fetch(getConfig("/slow"), launcherHostScope);
    ASSERT_TRUE(request.has_value());
    const auto response = sendNow(fetcher->fetch, *request);
    ASSERT_TRUE(response.has_value()) << response.error();
    test::AsyncResult<std::expected<Bytes, std::string>> waiting;
    fetcher->fetch.readBody(response->body, waiting.callback());
    // Nothing has arrived, so the read must still be open; the refusal of the second read and the
    // release below both depend on that.
    EXPECT_FALSE(waiting.ready());
    // A second read meanwhile is refused, and the body stays the page's to release.
    test::AsyncResult<std::expected<Bytes, std::string>> second;
    fetcher->fetch.readBody(response->body, second.callback());
    EXPECT_EQ(second.get().error(), "a read of this response body is already waiting");
    fetcher->fetch.cancelBody(response->body);
    // The release itself answers the open read. The server will never send the body, so nothing
    // else would end that wait.
    EXPECT_EQ(waiting.get().error(), "the response body was released");
    fetcher->fetch.cancelBody(response->body); // a second release is harmless
}

TEST_F(FetchServiceTest, DataUrlsAreAnsweredWithoutTheNetwork) {
    // The server has no routes and is there only for its connection count, which must still be 0
    // at the end.
    start(json::array());
    // One row for Base64, one for percent-encoding, where %5B1%2C2%5D becomes [1,2], and one with
    // neither type nor data, which gets the default type and an empty body.
    const struct {
        std::string_view url;
        std::string_view type;
        std::string_view body;
    } cases[] = {
        {"data:text/plain;base64,SGVsbG8=", "text/plain", "Hello"},
        {"data:application/json,%5B1%2C2%5D", "application/json", "[1,2]"},
        {"data:,", "text/plain;charset=US-ASCII", ""},
    };
    for (const auto& c : cases) {
        ClientConfig config;
        config.url = c.url;
        const auto fetched = fetchAll(fetcher->fetch, config);
        ASSERT_TRUE(fetched.has_value()) << c.url << ": " << fetched.error();
        EXPECT_EQ(fetched->response.status, 200U);
        EXPECT_EQ(fetched->response.statusText, "OK");
        // A data URL is reported back in full as the response's URL, and its media type is the
        // single header.
        EXPECT_EQ(fetched->response.url, c.url);
        EXPECT_EQ(fetched->response.headers, (HeaderList{{"content-type", std::string(c.type)}}));
        EXPECT_EQ(fetched->body, c.body);
    }
    EXPECT_EQ(server->connections(), 0U);
}

TEST_F(FetchServiceTest, ATransportFailureNamesTheUrl) {
    start(json::array());
    // Nothing listens on port 1 of the loopback.
    useTestHooks({"launcher.tarvel.invalid:443:127.0.0.1:1"});
    // The client from start() was made under the earlier hooks, so a new one is needed for the
    // changed mapping to apply.
    fetcher = std::make_unique<Fetcher>(userFolder.path());
    const auto fetched = fetchAll(fetcher->fetch, getConfig("/stats.json"));
    ASSERT_FALSE(fetched.has_value());
    // Only the beginning is compared, since what follows the colon is the transport's own
    // description of the failure. The URL named is the one requested, not the loopback address it
    // was led to.
    EXPECT_TRUE(fetched.error().starts_with(
        "error sending request for url (https://launcher.tarvel.invalid/stats.json): "))
        << fetched.error();
}

} // namespace
} // namespace launcher::net
