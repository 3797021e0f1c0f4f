#include "shell/win32/web_view.hpp"

#include "build_settings.hpp"
#include "encoding/utf16.hpp"
#include "platform/win32/com_object.hpp"
#include "platform/win32/wide_text.hpp"
#include "runtime/main_thread.hpp"
#include "shell/page_origins.hpp"
#include "shell/win32/page_failure_watch.hpp"

#include <nlohmann/json.hpp>

namespace launcher::shell::win32 {

using platform::win32::makeHandler;

std::string takeRuntimeText(LPWSTR text) {
    if (text == nullptr) {
        return {};
    }
    std::string utf8 = encoding::utf16ToUtf8Lossy(platform::fromWide(text));
    CoTaskMemFree(text);
    return utf8;
}

WebView::WebView(ComPointer<ICoreWebView2Environment> environment,
                 ComPointer<ICoreWebView2Controller> controller, MainWindow& window, const ShellHooks& hooks,
                 std::vector<std::string> allowedOrigins, const std::string& startUrl,
                 std::function<void(bool)> started)
    : m_environment(std::move(environment)), m_controller(std::move(controller)), m_window(window),
      m_hooks(hooks), m_allowedOrigins(std::move(allowedOrigins)) {
    m_controller->get_CoreWebView2(m_view.put());
    if (!m_view) {
        return;
    }
    configure();
    serveAssets();
    guardNavigation();
    watchPageLoads();
    connectBridge();
    watchPageProcess(*m_view.get(), m_window.label());
    resize(m_window.clientArea());
    m_controller->put_IsVisible(IsIconic(m_window.handle()) ? FALSE : TRUE);
    followWindow();
    startAfterScripts(platform::utf8ToWide(startUrl), std::move(started));
}

void WebView::startAfterScripts(std::wstring startUrl, std::function<void(bool)> started) {
    std::vector<std::string> scripts;
    if (m_hooks.initScript) {
        // The runtime injects into every frame; only the top frame gets the entry point, as on
        // other systems.
        scripts.push_back("if (window === window.top) {\n" + m_hooks.initScript(m_window) + "\n}");
    }
    struct Registration {
        std::size_t waiting;
        bool failed = false;
    };
    auto registration = std::make_shared<Registration>(Registration{scripts.size()});
    const std::weak_ptr<bool> alive = m_alive;
    const auto fail = [registration, alive, started] {
        if (std::exchange(registration->failed, true)) {
            return;
        }
        // Out of the runtime's call: the shell closes the window, and this view with it.
        runtime::postToMainThread([alive, started] {
            if (!alive.expired()) {
                started(false);
            }
        });
    };
    const auto navigate = [this, startUrl, started] {
        m_view->Navigate(startUrl.c_str());
        started(true);
    };
    if (scripts.empty()) {
        navigate();
        return;
    }
    for (const std::string& script : scripts) {
        auto added = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [registration, alive, fail, navigate](HRESULT result, LPCWSTR) -> HRESULT {
                if (alive.expired() || registration->failed) {
                    return S_OK;
                }
                if (FAILED(result)) {
                    fail();
                } else if (--registration->waiting == 0) {
                    navigate();
                }
                return S_OK;
            });
        if (FAILED(m_view->AddScriptToExecuteOnDocumentCreated(platform::utf8ToWide(script).c_str(),
                                                               added.get()))) {
            fail();
            return;
        }
    }
}

WebView::~WebView() {
    m_window.onChange(nullptr);
    if (m_controller) {
        m_controller->Close();
    }
}

void WebView::resize(RECT area) {
    if (m_controller) {
        m_controller->put_Bounds(area);
    }
}

void WebView::sendPageEvent(std::string_view name, std::string_view detailJson) {
    if (!m_view) {
        return;
    }
    if (!m_pageShown) {
        m_waitingEvents.push({std::string(name), std::string(detailJson)});
        return;
    }
    postPageEvent(name, detailJson);
}

void WebView::watchPageLoads() {
    EventRegistrationToken token{};
    // A new document is coming: what is sent now waits for it.
    m_view->add_ContentLoading(makeHandler<ICoreWebView2ContentLoadingEventHandler>(
                                   [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
                                       m_pageShown = false;
                                       return S_OK;
                                   })
                                   .get(),
                               &token);
    m_view->add_NavigationCompleted(
        makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
                BOOL success = FALSE;
                LPWSTR source = nullptr;
                if (args == nullptr || FAILED(args->get_IsSuccess(&success)) || !success ||
                    FAILED(m_view->get_Source(&source)) ||
                    !isOnAllowedOrigin(takeRuntimeText(source), m_allowedOrigins)) {
                    return S_OK;
                }
                // The page's scripts have run: its listeners hear what waited, in order.
                m_pageShown = true;
                for (const PageEvent& event : m_waitingEvents.takeAll()) {
                    postPageEvent(event.name, event.detailJson);
                }
                return S_OK;
            })
            .get(),
        &token);
    // A page whose renderer ended hears nothing until it is loaded again.
    m_view->add_ProcessFailed(
        makeHandler<ICoreWebView2ProcessFailedEventHandler>([this](ICoreWebView2*,
                                                                   ICoreWebView2ProcessFailedEventArgs* args)
                                                                -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (args != nullptr && SUCCEEDED(args->get_ProcessFailedKind(&kind)) &&
                kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
                m_pageShown = false;
            }
            return S_OK;
        }).get(),
        &token);
}

void WebView::postPageEvent(std::string_view name, std::string_view detailJson) {
    LPWSTR source = nullptr;
    if (FAILED(m_view->get_Source(&source)) ||
        !isOnAllowedOrigin(takeRuntimeText(source), m_allowedOrigins)) {
        return;
    }
    nlohmann::json detail = nlohmann::json::parse(detailJson, nullptr, false);
    if (detail.is_discarded()) {
        return;
    }
    const nlohmann::json envelope = {{"event", std::string(name)}, {"detail", std::move(detail)}};
    m_view->PostWebMessageAsJson(
        platform::utf8ToWide(envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            .c_str());
}

COREWEBVIEW2_COLOR pageBackground() {
    if constexpr (build::testHooks) {
        // Opaque black: a test sees that what is drawn behind the page is what the program set.
        if (GetEnvironmentVariableW(L"LAUNCHER_TEST_OPAQUE_BACKGROUND", nullptr, 0) > 0) {
            return {255, 0, 0, 0};
        }
    }
    return {0, 0, 0, 0};
}

void WebView::configure() {
    // Where the page paints nothing, the window behind it shows: WebView2 supports only fully
    // transparent or opaque backgrounds.
    if (const auto controller2 = m_controller.query<ICoreWebView2Controller2>()) {
        controller2->put_DefaultBackgroundColor(pageBackground());
    }
    ComPointer<ICoreWebView2Settings> settings;
    m_view->get_Settings(settings.put());
    if (!settings) {
        return;
    }
    // Developer tools and the browser's own context menu only where the page is being developed
    // or tested.
    const BOOL developer = build::developmentBuild || build::testHooks ? TRUE : FALSE;
    settings->put_AreDevToolsEnabled(developer);
    settings->put_AreDefaultContextMenusEnabled(developer);
    settings->put_IsZoomControlEnabled(FALSE); // Ctrl+wheel, Ctrl+plus and Ctrl+minus
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    // A launcher, not a browser: no reload (F5, Ctrl+R) that loses the calls in flight, no printing,
    // finding, pinch zoom or swipe back. An older runtime lacks some of these settings, and keeps
    // the browser's way there.
    if (const auto settings3 = settings.query<ICoreWebView2Settings3>()) {
        settings3->put_AreBrowserAcceleratorKeysEnabled(developer);
    }
    if (const auto settings4 = settings.query<ICoreWebView2Settings4>()) {
        settings4->put_IsGeneralAutofillEnabled(TRUE);
    }
    if (const auto settings5 = settings.query<ICoreWebView2Settings5>()) {
        settings5->put_IsPinchZoomEnabled(FALSE);
    }
    if (const auto settings6 = settings.query<ICoreWebView2Settings6>()) {
        settings6->put_IsSwipeNavigationEnabled(FALSE);
    }
}

} // namespace launcher::shell::win32
