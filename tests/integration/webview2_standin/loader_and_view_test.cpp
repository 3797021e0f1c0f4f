// The stand-in's loader functions, and what it keeps and logs of the host's options, settings and
// view: the calls a shell makes before and around the page.
#include "host_helpers.hpp"
#include "host_options.hpp"
#include "platform/win32/com_object.hpp"
#include "standin_session.hpp"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace launcher::test {
namespace {

using nlohmann::json;
using platform::win32::ComPointer;
using platform::win32::makeHandler;

std::string hresultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

TEST(WebView2StandIn, LoaderFunctionsAnswerAsTheRuntimeDoesOnEachThread) {
    // ERROR_FILE_NOT_FOUND is 2, which makes this 0x80070002.
    const HRESULT noRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // All bits set, since 0 is taken: COINIT_MULTITHREADED has that value and could not be told
    // from "no COM".
    constexpr DWORD kNoCom = ~DWORD{0};
    struct Case {
        const char* name;
        Runtime runtime;
        DWORD apartment; // how the calling thread set up COM
        HRESULT version;
        HRESULT environment;
    };
    // The version can be asked for on a thread in any of these states, while creating an
    // environment needs a single-threaded apartment; a missing runtime fails both.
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
        StandInLibrary library(log, std::nullopt, c.runtime);
        // No case expects E_PENDING, so a result that was not stored cannot pass for an answer.
        HRESULT version = E_PENDING;
        std::wstring versionText;
        HRESULT environment = E_PENDING;
        bool handlerRan = false;
        // An apartment belongs to its thread, so each case gets a fresh one. The lambda writes to
        // locals by reference; join() makes them complete before they are read below.
        std::thread([&] {
            if (c.apartment != kNoCom) {
                CoInitializeEx(nullptr, c.apartment);
            }
            LPWSTR text = nullptr;
            version = library.browserVersion(nullptr, &text);
            // take() frees the string and turns null into an empty one, so a failed call shows up
            // as empty text.
            versionText = take(text);
            // This thread runs no message loop, so a handler that ran at all must have been called
            // from inside createEnvironment.
            environment = library.createEnvironment(
                nullptr, nullptr, nullptr,
                makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                    [&](HRESULT, ICoreWebView2Environment*) {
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
        // An assertion, because the next line takes the first element.
        ASSERT_EQ(calls(lines, "CreateCoreWebView2EnvironmentWithOptions").size(), 1U);
        const json call = calls(lines, "CreateCoreWebView2EnvironmentWithOptions")[0];
        // A line without "result" counts as success through the default, which equals
        // hresultText(S_OK). A failure must be written out, such as 0x80010106 for
        // RPC_E_CHANGED_MODE.
        EXPECT_EQ(call.value("result", "0x00000000"), hresultText(c.environment));
    }
}

TEST(WebView2StandIn, KeepsAndLogsOptionsSettingsAndTheViewsPlace) {
    // Declared first and so destroyed last: the session and the COM pointers below are released
    // before CoUninitialize runs.
    const ComApartment apartment;
    auto options = ComPointer<HostOptions>::adopt(new HostOptions());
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
    EXPECT_EQ(session.controller()->get_Bounds(&bounds), S_OK);
    EXPECT_TRUE(EqualRect(&bounds, &client));
    // Left, top, right and bottom, not a width and height: the view becomes 300 by 200.
    EXPECT_EQ(session.controller()->put_Bounds({10, 20, 310, 220}), S_OK);
    RECT placed{};
    GetWindowRect(view, &placed);
    // GetWindowRect answers in screen coordinates, while the bounds are relative to the parent's
    // client area. The RECT is passed as its two corner points, hence the count of 2.
    MapWindowPoints(nullptr, session.window(), reinterpret_cast<POINT*>(&placed), 2);
    // RECT has no comparison of its own; as JSON all four edges are compared at once and printed
    // on failure.
    EXPECT_EQ(json({placed.left, placed.top, placed.right, placed.bottom}), json({10, 20, 310, 220}));
    EXPECT_EQ(session.controller()->put_IsVisible(FALSE), S_OK);
    EXPECT_FALSE(IsWindowVisible(view));

    ComPointer<ICoreWebView2Controller2> controller2;
    ASSERT_EQ(session.controller()->QueryInterface(IID_ICoreWebView2Controller2,
                                                   reinterpret_cast<void**>(controller2.put())),
              S_OK);
    EXPECT_EQ(controller2->put_DefaultBackgroundColor({0, 0, 0, 0}), S_OK);
    // The first member is the alpha: 0 was accepted above, 128 lies between transparent and
    // opaque.
    EXPECT_EQ(controller2->put_DefaultBackgroundColor({128, 0, 0, 0}), E_INVALIDARG) << "semi-transparent";
    EXPECT_EQ(controller2->put_ZoomFactor(0.0), E_INVALIDARG);

    ComPointer<ICoreWebView2Settings> settings;
    ASSERT_EQ(session.webView()->get_Settings(settings.put()), S_OK);
    ComPointer<ICoreWebView2Settings4> settings4;
    ASSERT_EQ(settings->QueryInterface(IID_ICoreWebView2Settings4, reinterpret_cast<void**>(settings4.put())),
              S_OK);
    EXPECT_EQ(settings4->put_AreDevToolsEnabled(FALSE), S_OK);
    EXPECT_EQ(settings4->put_AreBrowserAcceleratorKeysEnabled(FALSE), S_OK);
    EXPECT_EQ(settings4->put_IsGeneralAutofillEnabled(FALSE), S_OK);
    // Starts as TRUE, so a getter that stores nothing fails the first check. The value is then
    // FALSE, and the second getter has to turn it back. Reading through the older interface also
    // shows that it shares its state with settings4.
    BOOL value = TRUE;
    EXPECT_EQ(settings->get_AreDevToolsEnabled(&value), S_OK);
    EXPECT_FALSE(value);
    EXPECT_EQ(settings->get_IsWebMessageEnabled(&value), S_OK);
    EXPECT_TRUE(value) << "the runtime's default";

    // What the stand-in has no behaviour for is refused and logged, whatever the host asks.
    EXPECT_EQ(session.webView()->OpenDevToolsWindow(), E_NOTIMPL);
    ComPointer<IUnknown> unknown;
    const IID notAnswered = IID_ICoreWebView2Controller; // not the view's
    EXPECT_EQ(session.webView()->QueryInterface(notAnswered, reinterpret_cast<void**>(unknown.put())),
              E_NOINTERFACE);

    // Must follow the other calls on the view: closing destroys its window, and Navigate is then
    // refused.
    EXPECT_EQ(session.controller()->Close(), S_OK);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(session.webView()->Navigate(kPage), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));

    const auto log = session.log();
    const json environment = calls(log, "CreateCoreWebView2EnvironmentWithOptions").at(0);
    EXPECT_EQ(environment["userDataFolder"], utf8(session.folder() / L"данные"));
    // The whole object is compared, so an additional key would fail too. The two false values are
    // not set by this test; they are what HostOptions answers by itself.
    EXPECT_EQ(environment["options"],
              json({{"interfaces", {"ICoreWebView2EnvironmentOptions", "ICoreWebView2EnvironmentOptions6"}},
                    {"AdditionalBrowserArguments", "--disable-features=msSmartScreenProtection"},
                    {"Language", "ru-RU"},
                    {"TargetCompatibleBrowserVersion", "131.0.2903.40"},
                    {"AllowSingleSignOnUsingOSPrimaryAccount", false},
                    {"AreBrowserExtensionsEnabled", false}}));
    // The log names the interface that declares a method, not the one it was called through:
    // settings4 made all three settings calls, yet they appear under Settings, Settings3 and
    // Settings4.
    const std::vector<json> expectedCalls = {
        {{"call", "ICoreWebView2Controller::put_Bounds"}, {"value", {10, 20, 310, 220}}},
        {{"call", "ICoreWebView2Controller2::put_DefaultBackgroundColor"},
         {"value", {{"A", 0}, {"R", 0}, {"G", 0}, {"B", 0}}}},
        {{"call", "ICoreWebView2Settings::put_AreDevToolsEnabled"}, {"value", false}},
        {{"call", "ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled"}, {"value", false}},
        {{"call", "ICoreWebView2Settings4::put_IsGeneralAutofillEnabled"}, {"value", false}},
        {{"call", "ICoreWebView2::OpenDevToolsWindow"}, {"result", "0x80004001"}},
        {{"call", "ICoreWebView2::QueryInterface"},
         {"iid", "{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
         {"result", "0x80004002"}},
        {{"call", "ICoreWebView2::Navigate"}, {"closed", true}, {"result", "0x8007139F"}},
    };
    // A line must match in full, with no additional keys, but its position in the log is not
    // checked.
    for (const json& expected : expectedCalls) {
        EXPECT_NE(std::ranges::find(log, expected), log.end()) << expected.dump();
    }
}

} // namespace
} // namespace launcher::test
