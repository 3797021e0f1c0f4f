// Scripted messages, navigations, new windows, process failures and the window step, against a host
// that answers as the WebView2 documentation describes.
#include "host_helpers.hpp"
#include "platform/win32/com_object.hpp"
#include "standin_session.hpp"

#include <gtest/gtest.h>

namespace launcher::test {
namespace {

using nlohmann::json;
using platform::win32::ComPointer;
using platform::win32::makeHandler;

// The page script registered here holds a callKey constant. Two message steps are then played, and
// the text @CALL_KEY@ in them must come out as that constant's value, ключ-42, both in a plain
// string and inside an object. The host replies to each, so the log shows messages and replies.
TEST(WebView2StandIn, DeliversMessagesWithTheCallKeyAndLogsTheHostsReplies) {
    const json script = {{{"message", "call @CALL_KEY@"}, {"source", "http://tarvel.localhost/index.html"}},
                         {{"message", {{"key", "@CALL_KEY@"}, {"n", 1}}}}};
    const ComApartment apartment;
    StandInSession session(script);
    ICoreWebView2* webView = session.webView();
    std::wstring scriptId;
    webView->AddScriptToExecuteOnDocumentCreated(
        L"(() => { const callKey = \"ключ-42\"; window.__invoke = (c) => c + callKey; })();",
        makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT,
                                                                                          LPCWSTR id) {
            scriptId = id;
            return S_OK;
        }).get());
    // Registration finishes through the message loop, and WebView2 applies such a script to
    // documents created after that, so the wait has to come before play() navigates.
    ASSERT_TRUE(pumpMessagesUntil([&] { return !scriptId.empty(); }));
    std::vector<std::wstring> sources;
    EventRegistrationToken token{};
    webView->add_WebMessageReceived(
        makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
            [&](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR source = nullptr;
                args->get_Source(&source);
                sources.push_back(take(source));
                LPWSTR text = nullptr;
                // WebView2 refuses this getter for a message that is not a string, and the refusal
                // picks the branch: the first step gets a text reply, the second falls through to
                // the JSON one.
                if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) {
                    return sender->PostWebMessageAsString((L"reply:" + take(text)).c_str());
                }
                LPWSTR message = nullptr;
                args->get_WebMessageAsJson(&message);
                // The message is already JSON text, so it is spliced in without quotes:
                // {"key":...} turns into {"echo":{"key":...}}. The joined string is a temporary
                // that lives until the call returns.
                return sender->PostWebMessageAsJson((L"{\"echo\":" + take(message) + L"}").c_str());
            })
            .get(),
        &token);

    ASSERT_TRUE(session.play(kPage));

    const auto log = session.log();
    const auto messages = events(log, "message");
    ASSERT_EQ(messages.size(), 2U);
    // The json field is itself JSON text, a quoted string here, so it is parsed before comparing;
    // for the object below this also makes spacing and key order irrelevant.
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

// The script is built from the table, then gets a popup and two process failures. The host's
// handlers decide on each event while play() pumps messages, and the log is then checked for those
// decisions.
TEST(WebView2StandIn, NavigationNewWindowAndProcessEventsCarryTheHostsDecisions) {
    struct Case {
        std::string uri;
        bool frame;
        bool cancelled; // the host allows its own pages only
    };
    // The rows cross own and foreign addresses with top-level and frame navigations, so a mix-up
    // of the two events or a lost cancel shows in one of the four.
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
    script.push_back({{"processFailed", "BrowserProcessExited"}});

    const ComApartment apartment;
    StandInSession session(script);
    ICoreWebView2* webView = session.webView();
    // One handler object serves both registrations, since frame navigations use the same handler
    // interface as top-level ones.
    const auto allowOwnPages = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            return args->put_Cancel(!take(uri).starts_with(L"http://tarvel.localhost/"));
        });
    EventRegistrationToken token{};
    webView->add_NavigationStarting(allowOwnPages.get(), &token);
    webView->add_FrameNavigationStarting(allowOwnPages.get(), &token);
    webView->add_NewWindowRequested(makeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
                                        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                            return args->put_Handled(TRUE);
                                        })
                                        .get(),
                                    &token);
    std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND> failures;
    webView->add_ProcessFailed(
        makeHandler<ICoreWebView2ProcessFailedEventHandler>([&](ICoreWebView2*,
                                                                ICoreWebView2ProcessFailedEventArgs* args) {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            args->get_ProcessFailedKind(&kind);
            failures.push_back(kind);
            return S_OK;
        }).get(),
        &token);

    ASSERT_TRUE(session.play(kPage));

    const auto log = session.log();
    const auto navigations = events(log, "navigation");
    ASSERT_EQ(navigations.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].uri);
        // The whole object is compared, so an extra field would fail too: userInitiated is in the
        // script step but not in the logged event.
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

TEST(WebView2StandIn, LogsTheHostWindowsState) {
    const ComApartment apartment;
    StandInSession session(json::array({{{"window", true}}}));
    ASSERT_TRUE(session.play());

    const auto windows = events(session.log(), "window");
    ASSERT_EQ(windows.size(), 1U);
    const json& window = windows[0];
    const HWND host = session.window();
    RECT client{};
    // Client rectangles start at 0,0, so right and bottom are the width and height, and the log
    // needs no more than those two.
    GetClientRect(host, &client);
    RECT rect{};
    GetWindowRect(host, &rect);
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(window["title"], "Тарвель");
    EXPECT_EQ(window["style"], static_cast<std::uint32_t>(GetWindowLongPtrW(host, GWL_STYLE)));
    EXPECT_EQ(window["exStyle"], static_cast<std::uint32_t>(GetWindowLongPtrW(host, GWL_EXSTYLE)));
    EXPECT_EQ(window["client"], json({client.right, client.bottom}));
    EXPECT_EQ(window["rect"], json({rect.left, rect.top, rect.right, rect.bottom}));
    EXPECT_EQ(window["workArea"], json({workArea.left, workArea.top, workArea.right, workArea.bottom}));
    EXPECT_EQ(window["dpi"], dpi);
    EXPECT_EQ(window["visible"], true);
    EXPECT_EQ(window["iconic"], false);
    // createHostWindow() sends WM_SETICON for the big icon and gives the class none, hence true
    // here and false for the small one.
    EXPECT_EQ(window["bigIcon"], true);
    EXPECT_EQ(window["smallIcon"], false);
    EXPECT_EQ(window["foreground"], true);
}

} // namespace
} // namespace launcher::test
