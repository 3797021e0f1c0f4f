// Scripted web resource requests against a host that serves its pages from memory, as the shell
// serves its assets: what the stand-in logs of each answer.
#include "host_helpers.hpp"
#include "platform/win32/com_object.hpp"
#include "standin_session.hpp"

#include <gtest/gtest.h>
#include <map>
#include <shlwapi.h>

namespace launcher::test {
namespace {

using nlohmann::json;
using platform::win32::ComPointer;
using platform::win32::makeHandler;

// The request object is an owned reference and the address an allocated string; the pointer class
// releases the first and take() deals with the second, leaving a plain copy usable as a map key.
std::wstring requestUri(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPointer<ICoreWebView2WebResourceRequest> request;
    args->get_Request(request.put());
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    return take(uri);
}

// The log's headers: [[name, value], ...] in the response's order.
json headers(std::initializer_list<std::pair<const char*, const char*>> lines) {
    // Plain braces around name and value pairs would make nlohmann build an object, which keeps
    // neither the order nor repeated names; json::array keeps them as pairs.
    json list = json::array();
    for (const auto& [name, value] : lines) {
        list.push_back(json::array({name, value}));
    }
    return list;
}

// Two tables drive the test: answers is what the host serves, cases what the script asks for and
// what the log should say. The last two cases have no entry in answers: one passes the filter and
// finds nothing, the other lies outside it.
TEST(WebView2StandIn, AnswersScriptedRequestsWithTheHostsResponses) {
    struct Answer {
        int status;
        std::wstring reason;
        std::wstring headers;
        std::string body;
        bool later = false; // answered after a deferral, from a task posted to the UI thread
    };
    // The image body is given its length, 10, because it holds a zero byte at which a plain C
    // string would stop.
    const std::map<std::wstring, Answer> answers = {
        {kPage,
         {200, L"OK", L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-cache", "<p>Привет</p>"}},
        {L"http://tarvel.localhost/logo.png",
         {200, L"OK", L"Content-Type: image/png", std::string("\x89PNG\r\n\x1a\n\x00\xff", 10)}},
        {L"http://tarvel.localhost/missing.js", {404, L"Not Found", L"", ""}},
        {L"http://tarvel.localhost/feed.json", {200, L"OK", L"Content-Type: application/json", "{}", true}},
    };
    struct Case {
        std::string uri;
        json expected; // the event the stand-in logs for it
    };
    // The image is not valid text, so its ten bytes are expected as base64 in bodyBase64, 16
    // characters with two of padding, where the other answers use body.
    const std::vector<Case> cases = {
        {"http://tarvel.localhost/index.html",
         {{"event", "response"},
          {"status", 200},
          {"reason", "OK"},
          {"body", "<p>Привет</p>"},
          {"headers",
           headers({{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-cache"}})}}},
        {"http://tarvel.localhost/logo.png",
         {{"event", "response"},
          {"status", 200},
          {"reason", "OK"},
          {"bodyBase64", "iVBORw0KGgoA/w=="},
          {"headers", headers({{"Content-Type", "image/png"}, {"X-Appended", "yes"}})}}},
        {"http://tarvel.localhost/missing.js",
         {{"event", "response"},
          {"status", 404},
          {"reason", "Not Found"},
          {"body", ""},
          {"headers", json::array()}}},
        {"http://tarvel.localhost/feed.json",
         {{"event", "response"},
          {"status", 200},
          {"reason", "OK"},
          {"body", "{}"},
          {"headers", headers({{"Content-Type", "application/json"}})}}},
        {"http://tarvel.localhost/unknown", {{"event", "unanswered"}}},
        {"https://example.com/tracker.js", {{"event", "unfiltered"}}},
    };
    json script = json::array();
    for (const Case& c : cases) {
        script.push_back({{"request", c.uri}});
    }
    const ComApartment apartment;
    StandInSession session(script);
    ICoreWebView2* webView = session.webView();
    // WebView2 raises WebResourceRequested for addresses that match a filter, so without this call
    // the handler would see none of the requests.
    ASSERT_EQ(webView->AddWebResourceRequestedFilter(L"http://tarvel.localhost/*",
                                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
              S_OK);
    EventRegistrationToken token{};
    webView->add_WebResourceRequested(
        makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                const auto answer = answers.find(requestUri(args));
                if (answer == answers.end()) {
                    return S_OK;
                }
                const Answer& a = answer->second;
                ComPointer<IStream> content;
                // An empty body leaves content null, and the 404 row expects that to be logged as
                // an empty body.
                if (!a.body.empty()) {
                    content = ComPointer<IStream>::adopt(SHCreateMemStream(
                        reinterpret_cast<const BYTE*>(a.body.data()), static_cast<UINT>(a.body.size())));
                }
                ComPointer<ICoreWebView2WebResourceResponse> response;
                session.environment()->CreateWebResourceResponse(content.get(), a.status, a.reason.c_str(),
                                                                 a.headers.c_str(), response.put());
                // Appending after the response is made checks that the log reads the current
                // header list: X-Appended follows Content-Type in the expected event.
                if (a.status == 200 && a.headers == L"Content-Type: image/png") {
                    ComPointer<ICoreWebView2HttpResponseHeaders> headers;
                    response->get_Headers(headers.put());
                    headers->AppendHeader(L"X-Appended", L"yes");
                }
                if (!a.later) {
                    return args->put_Response(response.get());
                }
                // The deferral has to be taken before the handler returns, as it is what keeps the
                // request open until the posted task runs.
                ComPointer<ICoreWebView2Deferral> deferral;
                args->GetDeferral(deferral.put());
                session.postToUiThread(
                    [args = ComPointer<ICoreWebView2WebResourceRequestedEventArgs>::share(args), response,
                     deferral] {
                        // Complete() ends the wait, so the response must be set first.
                        args->put_Response(response.get());
                        deferral->Complete();
                    });
                return S_OK;
            })
            .get(),
        &token);

    ASSERT_TRUE(session.play(kPage));

    std::vector<json> outcomes;
    // Call records have no event field, so value() yields an empty string and they drop out.
    for (const json& line : session.log()) {
        const std::string event = line.value("event", "");
        if (event == "response" || event == "unanswered" || event == "unfiltered") {
            outcomes.push_back(line);
        }
    }
    // Six outcomes for six steps: the navigation made by play() may not add one, and the deferred
    // answer still has to be logged in its own place, fourth.
    ASSERT_EQ(outcomes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        json expected = cases[i].expected;
        expected["uri"] = cases[i].uri;
        EXPECT_EQ(outcomes[i], expected);
    }
}

} // namespace
} // namespace launcher::test
