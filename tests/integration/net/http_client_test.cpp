/*
 * Runs HttpClient end to end against a local TestServer and checks certificates, bodies,
 * redirects, request validation, pausing, cancelling, stopping and warm-ups. A test with a server
 * builds it from a JSON route table, passes its connectTo entry to useTestHooks and only then
 * makes the HttpClient, because the hooks reach only clients made after them. Plain transfers go
 * through runTransfer, which blocks and collects head, body and outcome. Tests that act in the
 * middle of a transfer call start with their own handlers and wait on an AsyncResult or a
 * condition variable. What really went out is judged from the server's recorded requests and
 * connection count.
 */
#include "loopback.hpp"
#include "net/http_client.hpp"
#include "support/async_result.hpp"
#include "support/test_server.hpp"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace launcher::net {
namespace {

using nlohmann::json;
using test::TestServer;

Request get(std::string_view path) {
    Request request;
    request.url = std::string(launcherUrl) + std::string(path);
    return request;
}

// Copies the value into a string of its own, so the result does not depend on the head staying
// alive. A missing header gives nullopt, which compares unequal to every expected text.
std::optional<std::string> headerOf(const ResponseHead& head, std::string_view name) {
    const auto value = findHeader(head.headers, name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Polls the server's log and has no time limit of its own, so call it only for requests that are
// sure to arrive.
void waitForRequests(const TestServer& server, std::size_t count) {
    while (server.requests().size() < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(HttpClient, CertificateAndHostNameChecks) {
    TestServer server(json::array({{{"path", "/ok"}, {"body", "fine"}}}));
    // The two accepting rows each relax one check and leave the other at Verify, which shows that
    // the checks are independent: a wrong name passes only through the host name setting, an
    // unknown CA only through the certificate setting.
    const struct {
        std::string_view name;
        std::string_view host;
        TestCa ca;
        CertificateCheck certificates;
        HostnameCheck hostnames;
        bool succeeds;
    } cases[] = {
        {"trusted CA, name on the certificate", "launcher.tarvel.invalid", TestCa::Trusted,
         CertificateCheck::Verify, HostnameCheck::Verify, true},
        {"name not on the certificate", "wrong.tarvel.invalid", TestCa::Trusted, CertificateCheck::Verify,
         HostnameCheck::Verify, false},
        {"name not on the certificate, accepted", "wrong.tarvel.invalid", TestCa::Trusted,
         CertificateCheck::Verify, HostnameCheck::AcceptInvalid, true},
        {"unknown CA", "launcher.tarvel.invalid", TestCa::Untrusted, CertificateCheck::Verify,
         HostnameCheck::Verify, false},
        {"unknown CA, accepted", "launcher.tarvel.invalid", TestCa::Untrusted,
         CertificateCheck::AcceptInvalid, HostnameCheck::Verify, true},
    };
    for (const auto& c : cases) {
        // Both the CA and the steered host change from row to row, so the hooks are set again and
        // a new client is made each time. Steering the wrong name to the same server makes that
        // row fail on the certificate and not on a failed lookup.
        useTestHooks({server.connectTo(c.host)}, c.ca);
        HttpClient http;
        Request request;
        request.url = "https://" + std::string(c.host) + "/ok";
        request.certificates = c.certificates;
        request.hostnames = c.hostnames;
        const Collected result = runTransfer(http, std::move(request));
        EXPECT_EQ(result.outcome.has_value(), c.succeeds) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(result.body, "fine") << c.name;
        } else {
            EXPECT_EQ(result.outcome.error().kind, TransferErrorKind::Network) << c.name;
            // The handshake ends before any HTTP is exchanged, so the head handler must not have
            // run.
            EXPECT_FALSE(result.head.has_value()) << c.name;
        }
    }
}

TEST(HttpClient, ResponsesArriveWhole) {
    const std::string longBody(100000, 'z');
    TestServer server(
        json::array({{{"path", "/plain"}, {"body", "plain body"}},
                     {{"path", "/chunked"}, {"body", longBody}, {"chunked", true}, {"drip", {{"pieces", 4}}}},
                     {{"path", "/empty"}, {"status", 204}},
                     {{"path", "/missing"},
                      {"status", 404},
                      {"headers", json::array({json::array({"X-A", "1"}), json::array({"X-A", "2"}),
                                               json::array({"Content-Type", "text/plain"})})},
                      {"body", "nope"}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;
    // A 404 is a successful transfer here: the outcome tells only whether the exchange finished,
    // and the status is left to the caller. The HEAD row uses the route that has a body, yet
    // expects none to be delivered.
    const struct {
        std::string_view path;
        std::string_view method;
        unsigned status;
        std::string_view reason;
        std::string body;
    } cases[] = {
        {"/plain", "GET", 200, "OK", "plain body"},    {"/plain", "HEAD", 200, "OK", ""},
        {"/chunked", "GET", 200, "OK", longBody},      {"/empty", "GET", 204, "No Content", ""},
        {"/missing", "GET", 404, "Not Found", "nope"},
    };
    for (const auto& c : cases) {
        Request request = get(c.path);
        request.method = c.method;
        const Collected result = runTransfer(http, std::move(request));
        // ASSERT leaves the test on failure, which protects the dereferences below. The streamed
        // text is evaluated only when the check fails, so error() is not called on a success.
        ASSERT_TRUE(result.outcome.has_value()) << c.path << ": " << result.outcome.error().message;
        ASSERT_TRUE(result.head.has_value()) << c.path;
        EXPECT_EQ(result.head->status, c.status) << c.path;
        EXPECT_EQ(result.head->reason, c.reason) << c.path;
        EXPECT_EQ(result.head->url, std::string(launcherUrl) + std::string(c.path));
        EXPECT_EQ(result.body, c.body) << c.path;
    }

    // Repeated headers must stay separate entries in the order sent, not be merged into "1, 2" or
    // reduced to the last one. The filter compares the exact spelling, so the name's upper case
    // has to survive too.
    const Collected missing = runTransfer(http, get("/missing"));
    HeaderList xa;
    std::ranges::copy_if(missing.head->headers, std::back_inserter(xa),
                         [](const Header& h) { return h.first == "X-A"; });
    EXPECT_EQ(xa, (HeaderList{{"X-A", "1"}, {"X-A", "2"}}));
}

TEST(HttpClient, ABodyThatEndsWithTheConnectionArrivesWhole) {
    const std::string longBody(100000, 'z');
    // With neither a length nor chunks, the closing of the connection is the only sign that the
    // body is over, so the client has to take it as success and not as a broken transfer.
    TestServer server(
        json::array({{{"path", "/until-close"}, {"body", longBody}, {"noContentLength", true}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;
    const Collected result = runTransfer(http, get("/until-close"));
    ASSERT_TRUE(result.outcome.has_value()) << result.outcome.error().message;
    EXPECT_EQ(result.head->status, 200U);
    EXPECT_EQ(result.body, longBody);
}

TEST(HttpClient, RedirectLimits) {
    // A chain of three redirects: a client that follows them all sends four requests, /r1, /r2,
    // /r3 and /final.
    TestServer server(json::array({{{"path", "/r1"}, {"redirect", "/r2"}},
                                   {{"path", "/r2"}, {"redirect", "/r3"}},
                                   {{"path", "/r3"}, {"redirect", "/final"}},
                                   {{"path", "/final"}, {"body", "arrived"}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;
    // With a limit of 0 redirects are not followed and the 302 itself is the answer. With 2 the
    // client asks for /r1, /r2 and /r3, then fails because /final would be a third hop, so the
    // server counts 3 requests. A limit of 3 is just enough: the limit is the number of hops
    // allowed, not the first number refused.
    const struct {
        std::uint32_t maxRedirects;
        std::optional<TransferErrorKind> error;
        unsigned status;
        std::string_view url;
        std::size_t requests;
    } cases[] = {
        {0, std::nullopt, 302, "/r1", 1},
        {2, TransferErrorKind::TooManyRedirects, 0, "", 3},
        {3, std::nullopt, 200, "/final", 4},
        {defaultMaxRedirects, std::nullopt, 200, "/final", 4},
    };
    for (const auto& c : cases) {
        // The server's log grows over all rows, so each row counts only what it added.
        const std::size_t before = server.requests().size();
        Request request = get("/r1");
        request.maxRedirects = c.maxRedirects;
        const Collected result = runTransfer(http, std::move(request));
        EXPECT_EQ(server.requests().size() - before, c.requests) << c.maxRedirects;
        if (c.error) {
            ASSERT_FALSE(result.outcome.has_value()) << c.maxRedirects;
            EXPECT_EQ(result.outcome.error().kind, *c.error);
            // The heads of the redirects already followed must not reach the caller, even when the
            // chain ends in an error.
            EXPECT_FALSE(result.head.has_value());
            continue;
        }
        ASSERT_TRUE(result.outcome.has_value()) << c.maxRedirects;
        EXPECT_EQ(result.head->status, c.status);
        EXPECT_EQ(result.head->url, std::string(launcherUrl) + std::string(c.url));
        if (c.status == 302) {
            // An answer that is not followed keeps its Location as the server sent it, relative
            // and unresolved.
            EXPECT_EQ(headerOf(*result.head, "Location"), "/r2");
        } else {
            EXPECT_EQ(result.body, "arrived");
        }
    }
}

TEST(HttpClient, RedirectsChangeTheMethodAsBrowsersDo) {
    json routes = json::array({{{"path", "/final"}, {"body", "done"}}});
    // One route for each status, for example /s307, all leading to /final, so a row picks its
    // redirect by the path alone.
    for (const int status : {301, 302, 303, 307, 308}) {
        routes.push_back(
            {{"path", "/s" + std::to_string(status)}, {"status", status}, {"redirect", "/final"}});
    }
    TestServer server(routes);
    useTestHooks({server.connectTo()});
    HttpClient http;
    // The length is given because the text holds a zero byte: without it the string would end
    // after "a". The zero and the 0xff show that the body is handled as bytes and not as text.
    const std::string body("a\0b\xff", 4);
    // 301 and 302 turn a POST into a GET but leave a PUT alone, 303 turns both into a GET, and 307
    // and 308 keep method and body. The body is dropped exactly in the rows where the method
    // becomes GET.
    const struct {
        std::string_view method;
        int status;
        std::string_view finalMethod;
        bool keepsBody;
    } cases[] = {
        {"POST", 301, "GET", false}, {"POST", 302, "GET", false},     {"POST", 303, "GET", false},
        {"POST", 307, "POST", true}, {"POST", 308, "POST", true},     {"PUT", 301, "PUT", true},
        {"PUT", 303, "GET", false},  {"DELETE", 307, "DELETE", true},
    };
    for (const auto& c : cases) {
        Request request = get("/s" + std::to_string(c.status));
        request.method = c.method;
        request.body.assign(body.begin(), body.end());
        request.headers = {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer t"}};
        const Collected result = runTransfer(http, std::move(request));
        ASSERT_TRUE(result.outcome.has_value()) << c.method << ' ' << c.status;
        // The log is copied into a local so that the reference to its last entry stays valid for
        // the checks below.
        const auto requests = server.requests();
        const test::RecordedRequest& last = requests.back();
        EXPECT_EQ(last.path, "/final");
        EXPECT_EQ(last.method, c.finalMethod) << c.method << ' ' << c.status;
        EXPECT_EQ(last.body, c.keepsBody ? body : "") << c.method << ' ' << c.status;
        // Content-Type describes the body, so it has to go when the body goes. Authorization is
        // not tied to the body and stays.
        EXPECT_EQ(last.header("Content-Type").has_value(), c.keepsBody) << c.method << ' ' << c.status;
        EXPECT_EQ(last.header("Authorization"), "Bearer t"); // same origin
        // Each row adds two requests, the redirecting one and /final, so the last but one is this
        // row's first hop.
        EXPECT_EQ(requests[requests.size() - 2].body, body); // the first hop got the body
    }
}

TEST(HttpClient, RedirectRules) {
    const std::string otherOrigin = "https://" + std::string(test::otherTestHost);
    TestServer server(json::array({{{"path", "/cross"}, {"redirect", otherOrigin + "/final"}},
                                   {{"path", "/down"}, {"redirect", "http://launcher.tarvel.invalid/final"}},
                                   {{"path", "/ftp"}, {"redirect", "ftp://launcher.tarvel.invalid/final"}},
                                   {{"path", "/final"}, {"body", "done"}}}));
    // Both host names lead to the same server, so a hop to the other origin really arrives and its
    // headers can be inspected in the same log.
    useTestHooks({server.connectTo(), server.connectTo(test::otherTestHost)});
    HttpClient http;
    // A RedirectCheck answers with the URL to follow or with an error text, and that text becomes
    // the transfer's message unchanged.
    const RedirectCheck refuseOthers =
        [](std::string_view target) -> std::expected<std::string, std::string> {
        if (target.starts_with(launcherUrl)) {
            return std::string(target);
        }
        return std::unexpected("not here: " + std::string(target));
    };
    // The hop goes where the check says it read the target, not to the text it was asked about.
    const RedirectCheck readAsLauncherHost = [](std::string_view) -> std::expected<std::string, std::string> {
        return std::string(launcherUrl) + "/final";
    };
    // A null check leaves only the client's own rules, which let another https origin pass but
    // refuse a step down to http and a scheme that is neither http nor https.
    const struct {
        std::string_view path;
        RedirectCheck check;
        std::optional<std::string> error;
        std::string finalUrl;
    } cases[] = {
        {"/cross", nullptr, std::nullopt, otherOrigin + "/final"},
        {"/cross", readAsLauncherHost, std::nullopt, std::string(launcherUrl) + "/final"},
        {"/cross", refuseOthers, "not here: " + otherOrigin + "/final", ""},
        {"/down", nullptr, "redirect from https to http refused: http://launcher.tarvel.invalid/final", ""},
        {"/ftp", nullptr,
         "redirect to a URL that is not http or https refused: ftp://launcher.tarvel.invalid/final", ""},
    };
    for (const auto& c : cases) {
        const std::size_t before = server.requests().size();
        Request request = get(c.path);
        request.redirectCheck = c.check;
        request.headers = {{"Authorization", "Bearer t"}};
        const Collected result = runTransfer(http, std::move(request));
        const auto requests = server.requests();
        if (!c.error) {
            ASSERT_TRUE(result.outcome.has_value()) << c.path << ": " << result.outcome.error().message;
            EXPECT_EQ(result.head->url, c.finalUrl);
            // One request for the redirect and one for its target. Which origin counts for the
            // Authorization header is decided by the URL really followed: in the
            // readAsLauncherHost row the server names the other host, but the hop goes to the
            // launcher host and the header is kept.
            ASSERT_EQ(requests.size() - before, 2U);
            // Not for another origin.
            EXPECT_EQ(requests.back().header("Authorization").has_value(),
                      c.finalUrl.starts_with(launcherUrl));
            continue;
        }
        ASSERT_FALSE(result.outcome.has_value()) << c.path;
        // A refusal by the caller's check and one by the client's own rules share this kind; only
        // the message tells them apart.
        EXPECT_EQ(result.outcome.error().kind, TransferErrorKind::RedirectRefused);
        EXPECT_EQ(result.outcome.error().message, *c.error);
        EXPECT_EQ(requests.size() - before, 1U) << c.path; // the target was never asked
    }
}

TEST(HttpClient, InvalidRequestsAreRefusedBeforeAnythingIsSent) {
    TestServer server(json::array());
    useTestHooks({server.connectTo()});
    HttpClient http;
    const auto withMethod = [](std::string method) {
        Request request = get("/x");
        request.method = std::move(method);
        return request;
    };
    // A line break inside a value would end the header and begin a second one, "Injected: 1", so
    // the request must be turned down and not sent as it is.
    Request injected = get("/x");
    injected.headers = {{"X-Test", "a\r\nInjected: 1"}};
    Request getWithBody = get("/x");
    getWithBody.body = {1};
    Request ftp;
    ftp.url = "ftp://launcher.tarvel.invalid/x";
    // The loop takes each request by value because the elements of an initializer list are const
    // and could not be moved into runTransfer.
    for (Request request : {withMethod("GE T"), withMethod(""), injected, getWithBody, ftp}) {
        const Collected result = runTransfer(http, std::move(request));
        ASSERT_FALSE(result.outcome.has_value());
        EXPECT_EQ(result.outcome.error().kind, TransferErrorKind::InvalidRequest)
            << result.outcome.error().message;
    }
    // Counts connections and not requests: a refused request must not even open one.
    EXPECT_EQ(server.connections(), 0U);
}

TEST(HttpClient, APausedTransferGoesOnWhenResumed) {
    // 3 MiB is meant to arrive in several pieces; the last check of the test confirms it, since
    // with a single piece there would be little to resume.
    const std::string body(3 * 1024 * 1024, 'q');
    TestServer server(json::array({{{"path", "/big"}, {"body", body}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;

    // The handlers run on the client's thread while the test waits on its own, so this mutex
    // guards received, pieces, complete and outcome. The handlers hold these locals by reference,
    // and the loop below ends only after the completion handler has run, which keeps them alive
    // long enough.
    std::mutex mutex;
    std::condition_variable changed;
    std::string received;
    std::size_t pieces = 0;
    bool complete = false;
    std::expected<void, TransferError> outcome;
    const TransferId id = http.start(get("/big"), {nullptr,
                                                   [&](std::span<const std::uint8_t> piece) {
                                                       std::lock_guard lock(mutex);
                                                       received.append(piece.begin(), piece.end());
                                                       ++pieces;
                                                       changed.notify_all();
                                                       return BodyFlow::Pause; // every piece
                                                   },
                                                   [&](std::expected<void, TransferError> result) {
                                                       std::lock_guard lock(mutex);
                                                       outcome = std::move(result);
                                                       complete = true;
                                                       changed.notify_all();
                                                   }});
    std::unique_lock lock(mutex);
    // Holds the piece count at the latest resume. If piece 1 is answered with a resume and piece 2
    // comes before the lock is taken again, pieces is 2 and resumed is 1, so the next wait returns
    // at once and the notification is not missed.
    std::size_t resumed = 0;
    while (!complete) {
        changed.wait(lock, [&] { return complete || pieces > resumed; });
        if (pieces > resumed) {
            resumed = pieces;
            // The lock is released for the call because the handlers on the client's thread take
            // the same mutex. The test can wake before the body handler has returned Pause, so a
            // resume that overtakes its pause must still count, or this loop would never end.
            lock.unlock();
            http.resume(id);
            lock.lock();
        }
    }
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
    EXPECT_EQ(received.size(), body.size());
    EXPECT_EQ(received, body);
    EXPECT_GT(pieces, 1U);
}

// A reserved id names its transfer before the start: the first handler can stop it, and a cancel
// from another thread that comes before the start is not lost.
TEST(HttpClient, ReservedIdsCancelBeforeAndFromTheFirstHandler) {
    // The body never comes: only the cancel can end the transfer.
    TestServer server(
        json::array({{{"path", "/head-only"}, {"body", "never sent"}, {"hangAfterHead", true}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;

    test::AsyncResult<std::expected<void, TransferError>> early;
    const TransferId earlyId = http.reserve();
    // The cancel comes before the start on purpose: the client has to remember it for the reserved
    // id and apply it when the start arrives.
    http.cancel(earlyId);
    http.start(earlyId, get("/head-only"), {nullptr, nullptr, early.callback()});
    ASSERT_TRUE(early.ready()); // answered on the calling thread, nothing sent
    const auto earlyOutcome = early.get();
    ASSERT_FALSE(earlyOutcome.has_value());
    EXPECT_EQ(earlyOutcome.error().kind, TransferErrorKind::Cancelled);

    test::AsyncResult<std::expected<void, TransferError>> fromHead;
    const TransferId id = http.reserve();
    // With an id returned by start, the head handler could run before the caller had stored it.
    // Reserving the id first lets the handler capture it by value.
    http.start(id, get("/head-only"),
               {[&http, id](const ResponseHead&) { http.cancel(id); }, nullptr, fromHead.callback()});
    const auto outcome = fromHead.get();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind, TransferErrorKind::Cancelled);
    // Two transfers were started but only the second reached the server, so the early cancel sent
    // nothing.
    EXPECT_EQ(server.requests().size(), 1U);
}

// A completion handler that throws on a success is told of the failure in a second call, and the
// client goes on: its thread is the one every transfer of the program runs on.
TEST(HttpClient, ACompletionHandlerThatThrowsHearsTheErrorAndTheClientGoesOn) {
    TestServer server(json::array({{{"path", "/plain"}, {"body", "plain body"}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;
    std::mutex mutex;
    std::vector<std::string> calls;
    test::AsyncResult<bool> secondCall;
    // Takes the lock because the completion handler calls it on the client's thread, while calls
    // belongs to the test.
    auto record = [&](const std::string& call) {
        const std::lock_guard lock(mutex);
        calls.push_back(call);
        return calls.size();
    };
    // The first call reports success and throws. The client catches the exception and calls the
    // same handler again with a Network error, whose message is "completion handler failed: "
    // followed by the exception's text.
    http.start(get("/plain"), {nullptr, nullptr, [&](std::expected<void, TransferError> outcome) {
                                   if (outcome) {
                                       record("success");
                                       throw std::runtime_error("no room for the next step");
                                   }
                                   record(outcome.error().message);
                                   secondCall.callback()(outcome.error().kind == TransferErrorKind::Network);
                               }});
    // Waiting for the second call comes first: nothing is added to calls after it, so the list can
    // then be read without the mutex.
    EXPECT_TRUE(secondCall.get());
    EXPECT_EQ(calls,
              (std::vector<std::string>{"success", "completion handler failed: no room for the next step"}));

    // Throwing on the error too is only written on standard error.
    test::AsyncResult<bool> thrownTwice;
    // This handler throws in both calls. It fills thrownTwice before the second throw, as
    // otherwise the get() below would wait forever.
    http.start(get("/plain"), {nullptr, nullptr, [&](std::expected<void, TransferError> outcome) {
                                   if (!outcome) {
                                       thrownTwice.callback()(true);
                                   }
                                   throw std::runtime_error("still no room");
                               }});
    EXPECT_TRUE(thrownTwice.get());
    // An ordinary transfer on the same client shows that its thread outlived both exceptions.
    EXPECT_TRUE(runTransfer(http, get("/plain")).outcome.has_value());
}

TEST(HttpClient, StopEndsWaitingTransfersAndRefusesNewOnes) {
    TestServer server(json::array({{{"path", "/hang"}, {"hang", true}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;
    test::AsyncResult<std::expected<void, TransferError>> waiting;
    http.start(get("/hang"), {nullptr, nullptr, waiting.callback()});
    // Without this wait, stop could come before the request had gone out, and the test would not
    // cover a transfer that is waiting for its answer.
    waitForRequests(server, 1);
    http.stop();
    // Checked without waiting: stop has to deliver the outcome of the transfers it ends before it
    // returns.
    ASSERT_TRUE(waiting.ready());
    EXPECT_EQ(waiting.get().error().kind, TransferErrorKind::Stopped);

    test::AsyncResult<std::expected<void, TransferError>> late;
    http.start(get("/hang"), {nullptr, nullptr, late.callback()});
    ASSERT_TRUE(late.ready()); // answered on the calling thread
    EXPECT_EQ(late.get().error().kind, TransferErrorKind::Stopped);
}

// Stopping must hold even when the client has not run anything yet. No server or hooks are needed,
// because the transfer is answered inside start.
TEST(HttpClient, AClientStoppedBeforeItsFirstTransferRefusesNewOnes) {
    HttpClient http;
    http.stop();
    test::AsyncResult<std::expected<void, TransferError>> late;
    http.start(get("/"), {nullptr, nullptr, late.callback()});
    ASSERT_TRUE(late.ready());
    EXPECT_EQ(late.get().error().kind, TransferErrorKind::Stopped);
}

// Each transfer started while the warm-ups run goes out on a connection one of them made: the
// server sees the warm-ups' requests first and no connection beyond theirs.
TEST(HttpClient, TransfersStartedDuringAWarmUpTakeItsConnections) {
    // The stall keeps both warm-up requests unanswered for 300 ms, so the two transfers are
    // started while the warm-ups still run.
    TestServer server(json::array({{{"path", "/"}, {"method", "HEAD"}, {"stallMs", 300}},
                                   {{"path", "/a"}, {"body", "a"}},
                                   {{"path", "/b"}, {"body", "b"}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;
    http.warmUp(std::string(launcherUrl), 2);
    // Sized before the first callback is taken, so the results do not move while transfers are
    // running.
    std::vector<test::AsyncResult<std::expected<void, TransferError>>> done(2);
    for (std::size_t index = 0; index < done.size(); ++index) {
        // Index 0 asks for /a and index 1 for /b.
        http.start(get(std::string("/") + static_cast<char>('a' + index)),
                   {nullptr, nullptr, done[index].callback()});
    }
    for (auto& result : done) {
        EXPECT_TRUE(result.get().has_value());
    }
    const auto requests = server.requests();
    // Two HEAD requests from the warm-ups and two transfers. The order of /a and /b is left
    // unchecked, as they may travel on separate connections.
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "HEAD");
    EXPECT_EQ(server.connections(), 2U);
}

TEST(HttpClient, ATransferWaitingForAWarmUpCanBeCancelledOrStopped) {
    // The warm-up is never answered, so its connection does not become free and both transfers
    // stay waiting until they are cancelled or stopped.
    TestServer server(json::array({{{"path", "/"}, {"method", "HEAD"}, {"hang", true}}}));
    useTestHooks({server.connectTo()});
    HttpClient http;
    http.warmUp(std::string(launcherUrl), 1);
    test::AsyncResult<std::expected<void, TransferError>> cancelled;
    test::AsyncResult<std::expected<void, TransferError>> stopped;
    const TransferId id = http.start(get("/a"), {nullptr, nullptr, cancelled.callback()});
    http.start(get("/b"), {nullptr, nullptr, stopped.callback()});
    http.cancel(id);
    // The cancelled transfer is awaited before the stop, so that its outcome cannot come from the
    // stop instead.
    EXPECT_EQ(cancelled.get().error().kind, TransferErrorKind::Cancelled);
    http.stop();
    ASSERT_TRUE(stopped.ready());
    EXPECT_EQ(stopped.get().error().kind, TransferErrorKind::Stopped);
    // Whether the warm-up's own request has been recorded by now does not matter: the loop also
    // passes on an empty log.
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.path, "/"); // neither waiting transfer was sent
    }
}

} // namespace
} // namespace launcher::net
