// The stand-in for the WebView2 runtime, played against a host that follows the WebView2
// documentation: what it logs, what it raises and what it makes of the host's answers.
#include "callback.hpp"
#include "host_options.hpp"
#include "standin_session.hpp"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <shlwapi.h>
#include <thread>

namespace launcher::test {
namespace {

using nlohmann::json;
using standin::ComRef;

// Matches the default address of StandInSession::play(), and its host is the one that the request
// filter and the navigation handler treat as the host's own.
constexpr wchar_t kPage[] = L"http://tarvel.localhost/index.html";

// A string the interfaces handed over, freed as they require.
std::wstring take(LPWSTR text) {
    // A null pointer gives an empty string, which lets callers pass on the result of a getter that
    // set nothing; CoTaskMemFree accepts null as well.
    std::wstring copy = text != nullptr ? text : L"";
    CoTaskMemFree(text);
    return copy;
}

std::wstring requestUri(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComRef<ICoreWebView2WebResourceRequest> request;
    args->get_Request(request.put());
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    return take(uri);
}

std::string hresultText(HRESULT result) {
    // Ten characters and the terminator fit in 16. HRESULT is signed, and the cast to unsigned
    // long gives %08lX its eight digits: E_NOTIMPL prints as 0x80004001.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// The log's headers: [[name, value], ...] in the response's order.
json headers(std::initializer_list<std::pair<const char*, const char*>> lines) {
    // Each pair stays a two-element array, so the order of headers and any repeated name take part
    // in the comparison; an object would lose both.
    json list = json::array();
    for (const auto& [name, value] : lines) {
        list.push_back(json::array({name, value}));
    }
    return list;
}

// Joins the thread to a single-threaded apartment, which WebView2 needs, for the life of the
// object. Tests declare it before the session, so the session's COM pointers are released before
// CoUninitialize() runs.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// Every case loads the DLL afresh and calls both loader functions from a new thread, because a
// thread's apartment cannot be picked again while COM is set up on it. Asking for the version
// works without COM; creating an environment is expected to need a single-threaded apartment.
TEST(WebView2StandIn, LoaderFunctionsAnswerAsTheRuntimeDoesOnEachThread) {
    const HRESULT noRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // All bits set, 0xFFFFFFFF, because 0 is taken: it is COINIT_MULTITHREADED.
    constexpr DWORD kNoCom = ~DWORD{0};
    struct Case {
        const char* name;
        Runtime runtime;
        DWORD apartment; // how the calling thread set up COM
        HRESULT version;
        HRESULT environment;
    };
    // A missing runtime gives 0x80070002 from both functions. The thread's state matters to the
    // environment alone: 0x800401F0 without COM and 0x80010106 in a multithreaded apartment.
    const std::vector<Case> cases = {
        {"installed", Runtime::Installed, COINIT_APARTMENTTHREADED, S_OK, S_OK},
        {"not installed", Runtime::Missing, COINIT_APARTMENTTHREADED, noRuntime, noRuntime},
        {"thread without COM", Runtime::Installed, kNoCom, S_OK, CO_E_NOTINITIALIZED},
        {"multithreaded apartment", Runtime::Installed, COINIT_MULTITHREADED, S_OK, RPC_E_CHANGED_MODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestFolder folder;
        const auto log = folder.path() / L"журнал.jsonl";
        // The library is made inside the loop because the DLL takes the log and runtime settings
        // as it loads; at the end of the round it is unloaded, before the folder object goes.
        StandInLibrary library(log, std::nullopt, c.runtime);
        // E_PENDING is in no row of the table, so a call that was skipped cannot pass for an
        // expected result.
        HRESULT version = E_PENDING;
        std::wstring versionText;
        HRESULT environment = E_PENDING;
        bool handlerRan = false;
        // join() makes the thread finish before the captured locals are read, so they need no
        // lock.
        std::thread([&] {
            if (c.apartment != kNoCom) {
                CoInitializeEx(nullptr, c.apartment);
            }
            LPWSTR text = nullptr;
            version = library.browserVersion(nullptr, &text);
            versionText = take(text);
            environment = library.createEnvironment(
                nullptr, nullptr, nullptr,
                makeCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                             IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                    [&](HRESULT, ICoreWebView2Environment*) {
                        // The thread ends without running a message loop, so this handler should
                        // not get a chance to run, even when the call succeeds.
                        handlerRan = true;
                        return S_OK;
                    })
                    .get());
            if (c.apartment != kNoCom) {
                CoUninitialize();
            }
        }).join();

        EXPECT_EQ(version, c.version);
        EXPECT_EQ(!versionText.empty(), SUCCEEDED(c.version));
        EXPECT_EQ(environment, c.environment);
        EXPECT_FALSE(handlerRan) << "completion handlers run from the message loop, never inside the call";
        const auto lines = readLog(log);
        ASSERT_EQ(calls(lines, "CreateCoreWebView2EnvironmentWithOptions").size(), 1U);
        const json call = calls(lines, "CreateCoreWebView2EnvironmentWithOptions")[0];
        // A log line without a result counts as 0x00000000, the text for S_OK, so a successful
        // call may leave the field out, while the missing runtime must read 0x80070002.
        EXPECT_EQ(call.value("result", "0x00000000"), hresultText(c.environment));
    }
}

// Every row of cases becomes one request step. The host's handler looks the address up in answers
// and responds at once, later or not at all, and the log must hold one outcome for each step, in
// script order.
TEST(WebView2StandIn, AnswersScriptedRequestsWithTheHostsResponses) {
    struct Answer {
        int status;
        std::wstring reason;
        std::wstring headers;
        std::string body;
        bool later = false; // answered after a deferral, from a task posted to the UI thread
    };
    // Status, reason and headers are handed to CreateWebResourceResponse() as they stand, with
    // CRLF between header lines. The image's length is spelled out because of its zero byte.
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
    // The first four cases have an answer. /unknown matches the filter but has none, so it ends as
    // unanswered; tracker.js is on another host, so the filter leaves it out and it ends as
    // unfiltered.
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
    ASSERT_EQ(webView->AddWebResourceRequestedFilter(L"http://tarvel.localhost/*",
                                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
              S_OK);
    EventRegistrationToken token{};
    webView->add_WebResourceRequested(
        makeCallback<ICoreWebView2WebResourceRequestedEventHandler,
                     IID_ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                const auto answer = answers.find(requestUri(args));
                if (answer == answers.end()) {
                    // Returning without put_Response() is how a host declines; the script's
                    // /unknown takes this way.
                    return S_OK;
                }
                const Answer& a = answer->second;
                ComRef<IStream> content;
                if (!a.body.empty()) {
                    // SHCreateMemStream copies the bytes and returns a reference the caller owns,
                    // so adopt() takes it over without adding another.
                    content = ComRef<IStream>::adopt(SHCreateMemStream(
                        reinterpret_cast<const BYTE*>(a.body.data()), static_cast<UINT>(a.body.size())));
                }
                ComRef<ICoreWebView2WebResourceResponse> response;
                session.environment()->CreateWebResourceResponse(content.get(), a.status, a.reason.c_str(),
                                                                 a.headers.c_str(), response.put());
                // Just the image takes this path: its header list is changed after the response
                // was made, and X-Appended is expected after Content-Type.
                if (a.status == 200 && a.headers == L"Content-Type: image/png") {
                    ComRef<ICoreWebView2HttpResponseHeaders> headers;
                    response->get_Headers(headers.put());
                    headers->AppendHeader(L"X-Appended", L"yes");
                }
                if (!a.later) {
                    return args->put_Response(response.get());
                }
                // GetDeferral() must be called inside the handler; otherwise the request is
                // settled, still without a response, as the handler returns.
                ComRef<ICoreWebView2Deferral> deferral;
                args->GetDeferral(deferral.put());
                // The task runs after the handler has returned, from the host window's message, so
                // it holds its own references to the arguments, the response and the deferral.
                session.postToUiThread([args = ComRef(args), response, deferral] {
                    args->put_Response(response.get());
                    deferral->Complete();
                });
                return S_OK;
            })
            .get(),
        &token);

    ASSERT_TRUE(session.play(kPage));

    std::vector<json> outcomes;
    for (const json& line : session.log()) {
        const std::string event = line.value("event", "");
        if (event == "response" || event == "unanswered" || event == "unfiltered") {
            outcomes.push_back(line);
        }
    }
    ASSERT_EQ(outcomes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The address is filled in here, so the table does not repeat it; the comparison covers
        // the whole object.
        json expected = cases[i].expected;
        expected["uri"] = cases[i].uri;
        EXPECT_EQ(outcomes[i], expected);
    }
}

TEST(WebView2StandIn, DeliversMessagesWithTheCallKeyAndLogsTheHostsReplies) {
    const json script = {{{"message", "call @CALL_KEY@"}, {"source", "http://tarvel.localhost/index.html"}},
                         {{"message", {{"key", "@CALL_KEY@"}, {"n", 1}}}}};
    const ComApartment apartment;
    StandInSession session(script);
    ICoreWebView2* webView = session.webView();
    std::wstring scriptId;
    webView->AddScriptToExecuteOnDocumentCreated(
        L"(() => { const callKey = \"ключ-42\"; window.__invoke = (c) => c + callKey; })();",
        makeCallback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                     IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT,
                                                                                               LPCWSTR id) {
            scriptId = id;
            return S_OK;
        }).get());
    // Without this wait play() could navigate before the script is registered, and there would be
    // no key to put in the messages.
    ASSERT_TRUE(pumpMessagesUntil([&] { return !scriptId.empty(); }));
    std::vector<std::wstring> sources;
    EventRegistrationToken token{};
    webView->add_WebMessageReceived(
        makeCallback<ICoreWebView2WebMessageReceivedEventHandler,
                     IID_ICoreWebView2WebMessageReceivedEventHandler>(
            [&](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR source = nullptr;
                args->get_Source(&source);
                sources.push_back(take(source));
                LPWSTR text = nullptr;
                if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) {
                    return sender->PostWebMessageAsString((L"reply:" + take(text)).c_str());
                }
                LPWSTR message = nullptr;
                args->get_WebMessageAsJson(&message);
                return sender->PostWebMessageAsJson((L"{\"echo\":" + take(message) + L"}").c_str());
            })
            .get(),
        &token);

    ASSERT_TRUE(session.play(kPage));

    const auto log = session.log();
    const auto messages = events(log, "message");
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(json::parse(messages[0]["json"].get<std::string>()), "call ключ-42");
    EXPECT_EQ(json::parse(messages[1]["json"].get<std::string>()), json({{"key", "ключ-42"}, {"n", 1}}));
    EXPECT_EQ(messages[1]["source"], "http://tarvel.localhost/index.html")
        << "the page's own source by default";
    EXPECT_EQ(sources, std::vector<std::wstring>(2, kPage));
    ASSERT_EQ(events(log, "posted").size(), 1U);
    EXPECT_EQ(events(log, "posted")[0]["text"], "reply:call ключ-42");
    ASSERT_EQ(events(log, "postedJson").size(), 1U);
    EXPECT_EQ(json::parse(events(log, "postedJson")[0]["json"].get<std::string>()),
              json({{"echo", {{"key", "ключ-42"}, {"n", 1}}}}));
}

// Each kind of event tests one answer of the host: Cancel for navigations, Handled for the popup,
// and for process failures just the kind received.
TEST(WebView2StandIn, NavigationNewWindowAndProcessEventsCarryTheHostsDecisions) {
    struct Case {
        std::string uri;
        bool frame;
        bool cancelled; // the host allows its own pages only
    };
    const std::vector<Case> cases = {
        {"http://tarvel.localhost/settings", false, false},
        {"https://example.com/", false, true},
        {"http://tarvel.localhost/frame.html", true, false},
        {"https://www.youtube.com/embed/x", true, true},
    };
    json script = json::array();
    for (const Case& c : cases) {
        script.push_back({{"navigation", c.uri}, {"frame", c.frame}, {"userInitiated", true}});
    }
    script.push_back({{"newWindow", "https://example.com/popup"}});
    script.push_back({{"processFailed", "RenderProcessExited"}});
    // The browser's exit comes last because the web view is closed once it happens.
    script.push_back({{"processFailed", "BrowserProcessExited"}});

    const ComApartment apartment;
    StandInSession session(script);
    ICoreWebView2* webView = session.webView();
    const auto allowOwnPages = makeCallback<ICoreWebView2NavigationStartingEventHandler,
                                            IID_ICoreWebView2NavigationStartingEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            // put_Cancel() is called for each navigation, with false for the host's own pages:
            // /settings starts with the prefix and goes on, the youtube.com address does not and
            // is cancelled, in a frame as at the top.
            return args->put_Cancel(!take(uri).starts_with(L"http://tarvel.localhost/"));
        });
    EventRegistrationToken token{};
    webView->add_NavigationStarting(allowOwnPages.get(), &token);
    webView->add_FrameNavigationStarting(allowOwnPages.get(), &token);
    webView->add_NewWindowRequested(makeCallback<ICoreWebView2NewWindowRequestedEventHandler,
                                                 IID_ICoreWebView2NewWindowRequestedEventHandler>(
                                        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                            return args->put_Handled(TRUE);
                                        })
                                        .get(),
                                    &token);
    std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND> failures;
    webView->add_ProcessFailed(
        makeCallback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                args->get_ProcessFailedKind(&kind);
                failures.push_back(kind);
                return S_OK;
            })
            .get(),
        &token);

    ASSERT_TRUE(session.play(kPage));

    const auto log = session.log();
    const auto navigations = events(log, "navigation");
    ASSERT_EQ(navigations.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].uri);
        EXPECT_EQ(navigations[i], json({{"event", "navigation"},
                                        {"uri", cases[i].uri},
                                        {"frame", cases[i].frame},
                                        {"cancelled", cases[i].cancelled}}));
    }
    EXPECT_EQ(events(log, "newWindow"), std::vector<json>{json({{"event", "newWindow"},
                                                                {"uri", "https://example.com/popup"},
                                                                {"handled", true},
                                                                {"newWindow", false}})});
    EXPECT_EQ(failures, (std::vector{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                     COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED}));
    // Without its browser process the web view is closed.
    LPWSTR source = nullptr;
    EXPECT_EQ(webView->get_Source(&source), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

// Sizes, styles and DPI are read from Windows after play(), so the test does not depend on one
// screen; the title, icon and visibility values follow from how createHostWindow() sets the window
// up.
TEST(WebView2StandIn, LogsTheHostWindowsState) {
    const ComApartment apartment;
    StandInSession session(json::array({{{"window", true}}}));
    ASSERT_TRUE(session.play());

    const auto windows = events(session.log(), "window");
    ASSERT_EQ(windows.size(), 1U);
    const json& window = windows[0];
    const HWND host = session.window();
    RECT client{};
    GetClientRect(host, &client);
    RECT rect{};
    GetWindowRect(host, &rect);
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(window["title"], "Тарвель");
    // The cast keeps the low 32 bits as an unsigned number, so a style with its top bit set would
    // not compare as negative.
    EXPECT_EQ(window["style"], static_cast<std::uint32_t>(GetWindowLongPtrW(host, GWL_STYLE)));
    EXPECT_EQ(window["exStyle"], static_cast<std::uint32_t>(GetWindowLongPtrW(host, GWL_EXSTYLE)));
    EXPECT_EQ(window["client"], json({client.right, client.bottom}));
    EXPECT_EQ(window["rect"], json({rect.left, rect.top, rect.right, rect.bottom}));
    EXPECT_EQ(window["workArea"], json({workArea.left, workArea.top, workArea.right, workArea.bottom}));
    EXPECT_EQ(window["dpi"], dpi);
    EXPECT_EQ(window["visible"], true);
    EXPECT_EQ(window["iconic"], false);
    EXPECT_EQ(window["bigIcon"], true);
    EXPECT_EQ(window["smallIcon"], false);
    // SetForegroundWindow() in createHostWindow() is what makes this true; another window coming
    // to the front during the test would break it.
    EXPECT_EQ(window["foreground"], true);
}

// No script is played here. The host calls the controller, settings and web view directly, checks
// the returned codes, closes the controller, and at the end looks for its calls in the log.
TEST(WebView2StandIn, KeepsAndLogsOptionsSettingsAndTheViewsPlace) {
    const ComApartment apartment;
    auto options = ComRef<HostOptions>::adopt(new HostOptions());
    options->additionalBrowserArguments = L"--disable-features=msSmartScreenProtection";
    options->language = L"ru-RU";
    options->targetCompatibleBrowserVersion = L"131.0.2903.40";
    StandInSession session(json::array(), static_cast<ICoreWebView2EnvironmentOptions*>(options.get()));

    // The view window fills the parent's client area until the host moves it.
    const HWND view = GetWindow(session.window(), GW_CHILD);
    ASSERT_NE(view, nullptr);
    RECT client{};
    GetClientRect(session.window(), &client);
    RECT bounds{};
    // Bounds are in the parent's client coordinates, so a view that fills the window has exactly
    // the client rectangle, from 0,0.
    EXPECT_EQ(session.controller()->get_Bounds(&bounds), S_OK);
    EXPECT_TRUE(EqualRect(&bounds, &client));
    // These are edges, not a size: the view becomes 300 wide and 200 high.
    EXPECT_EQ(session.controller()->put_Bounds({10, 20, 310, 220}), S_OK);
    RECT placed{};
    GetWindowRect(view, &placed);
    // GetWindowRect() answers in screen coordinates; mapping the two corners back to the host's
    // client area gives numbers comparable with the bounds set above, wherever the window stands.
    MapWindowPoints(nullptr, session.window(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(json({placed.left, placed.top, placed.right, placed.bottom}), json({10, 20, 310, 220}));
    EXPECT_EQ(session.controller()->put_IsVisible(FALSE), S_OK);
    // IsWindowVisible() is also false under a hidden parent; the host window is shown, so this
    // speaks for the view itself.
    EXPECT_FALSE(IsWindowVisible(view));

    ComRef<ICoreWebView2Controller2> controller2;
    ASSERT_EQ(session.controller()->QueryInterface(IID_ICoreWebView2Controller2,
                                                   reinterpret_cast<void**>(controller2.put())),
              S_OK);
    // The first field is alpha. WebView2 takes 0 or 255 there, so 0 passes and 128 is refused.
    EXPECT_EQ(controller2->put_DefaultBackgroundColor({0, 0, 0, 0}), S_OK);
    EXPECT_EQ(controller2->put_DefaultBackgroundColor({128, 0, 0, 0}), E_INVALIDARG) << "semi-transparent";
    EXPECT_EQ(controller2->put_ZoomFactor(0.0), E_INVALIDARG);

    ComRef<ICoreWebView2Settings> settings;
    ASSERT_EQ(session.webView()->get_Settings(settings.put()), S_OK);
    ComRef<ICoreWebView2Settings4> settings4;
    ASSERT_EQ(settings->QueryInterface(IID_ICoreWebView2Settings4, reinterpret_cast<void**>(settings4.put())),
              S_OK);
    // Settings4 inherits the earlier settings interfaces, so one pointer sets all three, yet the
    // log names each call after the interface that declares it: Settings, Settings3 and Settings4.
    EXPECT_EQ(settings4->put_AreDevToolsEnabled(FALSE), S_OK);
    EXPECT_EQ(settings4->put_AreBrowserAcceleratorKeysEnabled(FALSE), S_OK);
    EXPECT_EQ(settings4->put_IsGeneralAutofillEnabled(FALSE), S_OK);
    // value starts TRUE so that FALSE can come from the setting alone; the next getter must then
    // turn it back to TRUE.
    BOOL value = TRUE;
    EXPECT_EQ(settings->get_AreDevToolsEnabled(&value), S_OK);
    EXPECT_FALSE(value);
    EXPECT_EQ(settings->get_IsWebMessageEnabled(&value), S_OK);
    EXPECT_TRUE(value) << "the runtime's default";

    // What the stand-in has no behaviour for is refused and logged, whatever the host asks.
    EXPECT_EQ(session.webView()->OpenDevToolsWindow(), E_NOTIMPL);
    ComRef<IUnknown> unknown;
    const IID notAnswered = IID_ICoreWebView2_2;
    EXPECT_EQ(session.webView()->QueryInterface(notAnswered, reinterpret_cast<void**>(unknown.put())),
              E_NOINTERFACE);

    // Closing destroys the view window, but the web view pointer still answers: it refuses with
    // ERROR_INVALID_STATE, 5023 or 0x139F, logged below as 0x8007139F.
    EXPECT_EQ(session.controller()->Close(), S_OK);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(session.webView()->Navigate(kPage), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));

    const auto log = session.log();
    const json environment = calls(log, "CreateCoreWebView2EnvironmentWithOptions").at(0);
    EXPECT_EQ(environment["userDataFolder"], utf8(session.folder() / L"данные"));
    EXPECT_EQ(environment["options"],
              json({{"interfaces", {"ICoreWebView2EnvironmentOptions", "ICoreWebView2EnvironmentOptions6"}},
                    {"AdditionalBrowserArguments", "--disable-features=msSmartScreenProtection"},
                    {"Language", "ru-RU"},
                    {"TargetCompatibleBrowserVersion", "131.0.2903.40"},
                    {"AllowSingleSignOnUsingOSPrimaryAccount", false},
                    {"AreBrowserExtensionsEnabled", false}}));
    // Accepted calls here carry their value, refused ones a result: 0x80004001 is E_NOTIMPL and
    // 0x80004002 E_NOINTERFACE.
    const std::vector<json> expectedCalls = {
        {{"call", "ICoreWebView2Controller::put_Bounds"}, {"value", {10, 20, 310, 220}}},
        {{"call", "ICoreWebView2Controller2::put_DefaultBackgroundColor"},
         {"value", {{"A", 0}, {"R", 0}, {"G", 0}, {"B", 0}}}},
        {{"call", "ICoreWebView2Settings::put_AreDevToolsEnabled"}, {"value", false}},
        {{"call", "ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled"}, {"value", false}},
        {{"call", "ICoreWebView2Settings4::put_IsGeneralAutofillEnabled"}, {"value", false}},
        {{"call", "ICoreWebView2::OpenDevToolsWindow"}, {"result", "0x80004001"}},
        {{"call", "ICoreWebView2::QueryInterface"},
         {"iid", "{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
         {"result", "0x80004002"}},
        {{"call", "ICoreWebView2::Navigate"}, {"closed", true}, {"result", "0x8007139F"}},
    };
    // Each line must be found whole somewhere in the log; neither the order nor other lines
    // matter.
    for (const json& expected : expectedCalls) {
        EXPECT_NE(std::ranges::find(log, expected), log.end()) << expected.dump();
    }
}

} // namespace
} // namespace launcher::test
