/*
 * Translates between a web view and a page driven through a relay link. Host calls become JSON
 * messages with an "op"; what the relay sends enters at receive(), which either settles a waiting
 * script completion by its reply number or turns the named event into web view events. Requests
 * and new windows are answered only after the host's handlers are done, which may be later. The
 * link is the shared state: open() makes it, close() drops it, and afterwards the host's calls
 * send nothing.
 */
#include "support/win32/webview2_standin/browser_page.hpp"

#include "support/win32/webview2_standin/enum_names.hpp"
#include "support/win32/webview2_standin/move_focus_requested_args.hpp"
#include "support/win32/webview2_standin/navigation_event_args.hpp"
#include "support/win32/webview2_standin/navigation_starting_args.hpp"
#include "support/win32/webview2_standin/new_window_requested_args.hpp"
#include "support/win32/webview2_standin/process_failed_args.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/text.hpp"
#include "support/win32/webview2_standin/web_message_received_args.hpp"
#include "support/win32/webview2_standin/web_resource_requested_args.hpp"
#include "support/win32/webview2_standin/web_resource_response.hpp"
#include "support/win32/webview2_standin/web_view.hpp"

#include <cmath>

namespace launcher::test::standin {
namespace {

// The default background the runtime takes from WEBVIEW2_DEFAULT_BACKGROUND_COLOR (AARRGGBB in
// hex, "0" transparent) when it starts; opaque white without it.
COREWEBVIEW2_COLOR startingBackground() {
    wchar_t value[16] = {};
    if (GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", value, 16) == 0) {
        return {255, 255, 255, 255};
    }
    const unsigned long argb = std::wcstoul(value, nullptr, 16);
    // The structure's order is alpha, red, green, blue: "FF102030" gives alpha 255, red 16, green
    // 32, blue 48. "0" gives four zeros, so alpha is 0 too.
    return {static_cast<BYTE>(argb >> 24), static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8),
            static_cast<BYTE>(argb)};
}

// The system DPI as Wine reads it from the registry, as a scale of 96.
double rasterizationScale() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // 120 DPI gives 1.25. The fallback of 1.0 also keeps view() from dividing by zero.
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

} // namespace

std::unique_ptr<BrowserPage> BrowserPage::open(WebView& webView, std::uint16_t relayPort) {
    std::unique_ptr<BrowserPage> page(new BrowserPage(webView));
    // The callback holds the page's raw address. That address stays valid when the unique_ptr is
    // handed to the caller, since the object itself does not move, and the page owns the link that
    // holds the callback.
    page->m_link = RelayLink::connect(
        relayPort, [page = page.get()](const nlohmann::json& message) { page->receive(message); });
    if (!page->m_link) {
        return nullptr;
    }
    logEvent("browserMode", {{"relayPort", relayPort}});
    // Sent before the caller gets the page, so the background goes out ahead of any navigation.
    page->background(startingBackground());
    return page;
}

void BrowserPage::navigate(const std::wstring& uri) {
    if (m_link) {
        m_link->send({{"op", "navigate"}, {"url", utf8(uri)}});
    }
}

void BrowserPage::reload() {
    if (m_link) {
        m_link->send({{"op", "reload"}});
    }
}

// Each script gets a reply number, starting at 1, under which its completion waits until receive()
// sees the relay's reply or close() aborts it.
void BrowserPage::addScript(const std::wstring& id, const std::wstring& text, ScriptAdded added) {
    if (!m_link) {
        // Without a link no reply can come, so the completion is posted with E_ABORT; it still
        // runs, but not from inside the host's own call.
        StandIn::instance().dispatcher().post([added] { added(E_ABORT); });
        return;
    }
    m_scriptsAdding.emplace(++m_nextReply, std::pair(id, std::move(added)));
    m_link->send({{"op", "addScript"}, {"id", m_nextReply}, {"source", utf8(text)}});
}

void BrowserPage::removeScript(const std::wstring& id) {
    // The page knows the script by the identifier that receive() stored from the reply. An id with
    // no stored identifier sends nothing.
    const auto found = m_scriptIdentifiers.find(id);
    if (m_link && found != m_scriptIdentifiers.end()) {
        m_link->send({{"op", "removeScript"}, {"identifier", found->second}});
        m_scriptIdentifiers.erase(found);
    }
}

void BrowserPage::post(const std::string& json) {
    if (m_link) {
        m_link->send({{"op", "post"}, {"json", json}});
    }
}

void BrowserPage::view(RECT bounds, bool visible) {
    if (!m_link) {
        return;
    }
    // Bounds are in physical pixels and the page wants logical ones: 1000 pixels at a scale of
    // 1.25 are sent as a width of 800, along with the scale.
    const double scale = rasterizationScale();
    m_link->send({{"op", "view"},
                  {"width", std::lround((bounds.right - bounds.left) / scale)},
                  {"height", std::lround((bounds.bottom - bounds.top) / scale)},
                  {"scale", scale},
                  {"visible", visible}});
}

void BrowserPage::background(COREWEBVIEW2_COLOR color) {
    if (m_link) {
        m_link->send({{"op", "background"}, {"color", {color.R, color.G, color.B, color.A}}});
    }
}

void BrowserPage::focus(Focus focus) {
    if (m_link) {
        m_link->send({{"op", focus == Focus::Got ? "focus" : "blur"}});
    }
}

void BrowserPage::focusEdge(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    if (m_link) {
        m_link->send({{"op", "focusEdge"}, {"last", reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS}});
    }
}

// Sends one key message with the modifiers held at that moment; Control and Shift together give 2
// | 8 = 10. Characters go as text, other messages as virtual key codes.
void BrowserPage::key(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_link) {
        return;
    }
    // The protocol's modifier bits: Alt 1, Control 2, Shift 8.
    const int modifiers = (GetKeyState(VK_MENU) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                          (GetKeyState(VK_SHIFT) < 0 ? 8 : 0);
    if (message == WM_CHAR) {
        const wchar_t character = static_cast<wchar_t>(wParam);
        m_link->send({{"op", "key"},
                      {"type", "char"},
                      {"text", utf8(std::wstring(1, character))},
                      {"modifiers", modifiers}});
        return;
    }
    // Whatever is not a key-down message counts as up here, so callers must pass key messages
    // only. Bit 30 of lParam says that the key was already down; it is set for every key-up as
    // well, so "repeat" also requires `down`.
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    m_link->send({{"op", "key"},
                  {"type", down ? "down" : "up"},
                  {"vk", static_cast<int>(wParam)},
                  {"repeat", down && (lParam & (1 << 30)) != 0},
                  {"modifiers", modifiers}});
}

void BrowserPage::close() {
    if (m_link) {
        // The message has to go before the link is dropped. A second close() finds neither a link
        // nor waiting scripts and does nothing.
        m_link->send({{"op", "close"}});
        m_link.reset();
    }
    // A completion still waiting never comes: the runtime aborts it.
    for (auto& [reply, script] : std::exchange(m_scriptsAdding, {})) {
        // The completion is moved into the posted task, which therefore needs nothing from this
        // page when it runs. The map was emptied beforehand, so no script can be completed again
        // from it.
        StandIn::instance().dispatcher().post([added = std::move(script.second)] { added(E_ABORT); });
    }
}

// Takes every message from the relay. Once the web view is closed they are all ignored, so the
// host gets no events from them; unknown reply numbers and event names are ignored too.
void BrowserPage::receive(const nlohmann::json& message) {
    if (m_webView.isClosed() || !message.is_object()) {
        return;
    }
    if (message.contains("reply")) {
        const auto found = m_scriptsAdding.find(message["reply"].get<int>());
        if (found != m_scriptsAdding.end()) {
            // The entry is taken out of the map before the completion runs, because host code
            // called from it may add scripts or close the page, and close() would abort an entry
            // still there a second time.
            auto [id, added] = std::move(found->second);
            m_scriptsAdding.erase(found);
            if (message.contains("error")) {
                logEvent("relayError", {{"message", message["error"]}});
                added(E_FAIL);
                return;
            }
            // Stored before the completion runs, so the host can already remove the script from
            // inside its handler.
            m_scriptIdentifiers[id] = message.value("identifier", "");
            added(S_OK);
        }
        return;
    }
    const std::string event = message.value("event", "");
    if (event == "request") {
        request(message);
    } else if (event == "committed" || event == "sameDocument") {
        // The id is the one request() stored for the last top-level navigation that was not
        // cancelled, which ties the commit and the completion to their NavigationStarting.
        m_webView.commitNavigation(wide(message.at("url").get<std::string>()), m_navigationId,
                                   event == "committed" ? NewDocument::Yes : NewDocument::No);
    } else if (event == "completed") {
        m_webView.completeNavigation(m_navigationId, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    } else if (event == "message") {
        this->message(message);
    } else if (event == "processFailed") {
        processFailed();
    } else if (event == "newWindow") {
        newWindow(message);
    } else if (event == "tabOut") {
        tabOut(message);
    }
}

// Returns the request's own number and URL with the action, so the relay can match the answer. The
// default `fields` is a null JSON value, which becomes an object at the first assignment. After
// close() the answer is dropped.
void BrowserPage::answer(const nlohmann::json& request, const char* action, nlohmann::json fields) {
    fields["op"] = "answer";
    fields["request"] = request.at("request");
    fields["url"] = request.at("url");
    fields["action"] = action;
    if (m_link) {
        m_link->send(fields);
    }
}

// Decides what happens to one request, in order: a document may be cancelled by the navigation
// handlers, a request without a matching filter continues, and the rest is answered from the
// host's response. Each path gives one answer.
void BrowserPage::request(const nlohmann::json& message) {
    const std::wstring uri = wide(message.at("url").get<std::string>());
    const auto context = resourceContextFromName(message.value("context", "Other"))
                             .value_or(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER);
    if (message.value("navigation", false)) {
        const bool top = message.value("top", true);
        // Frames take an id from the same sequence, but only a top-level navigation is stored
        // below.
        const UINT64 id = m_webView.nextNavigationId();
        auto args = ComPointer<NavigationStartingEventArgs>::adopt(
            new NavigationStartingEventArgs(uri, UserInitiated::No, id));
        auto& handlers =
            top ? m_webView.events().navigationStarting : m_webView.events().frameNavigationStarting;
        handlers.raise(&m_webView, args.get());
        logEvent("navigation", {{"uri", utf8(uri)}, {"frame", !top}, {"cancelled", args->cancelled()}});
        if (args->cancelled()) {
            answer(message, "cancel");
            // A cancelled navigation is completed here under its own id. m_navigationId keeps its
            // earlier value, since the current document stays.
            if (top) {
                m_webView.completeNavigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
            }
            return;
        }
        // Storing a frame's id would make the top document's later commit and completion carry the
        // wrong navigation id.
        if (top) {
            m_navigationId = id;
        }
    }
    if (!m_webView.hasFilterFor(uri, context)) {
        logEvent("unfiltered", {{"uri", utf8(uri)}});
        answer(message, "continue");
        return;
    }
    auto args = ComPointer<WebResourceRequestedEventArgs>::adopt(
        new WebResourceRequestedEventArgs(uri, wide(message.value("method", "GET")), context));
    m_webView.events().webResourceRequested.raise(&m_webView, args.get());
    // The answer may come later, from a deferral; the web view is kept until then.
    args->gate().handlersReturned([this, args, message, webView = ComPointer<WebView>::share(&m_webView)] {
        // The response is read only now, because a handler with a deferral may set it after the
        // event has returned.
        WebResourceResponse* response = WebResourceResponse::from(args->response());
        if (response == nullptr) {
            logEvent("unanswered", {{"uri", message.at("url")}});
            answer(message, "unanswered");
            return;
        }
        nlohmann::json fields = response->describe();
        logEvent("response", {{"uri", message.at("url")}, {"status", fields["status"]}});
        answer(message, "fulfill", std::move(fields));
    });
}

void BrowserPage::message(const nlohmann::json& message) {
    const std::string source = message.at("source").get<std::string>();
    const std::string json = message.at("json").get<std::string>();
    // Read for each message, so a change of the setting applies to the next one. An undelivered
    // message is still logged, which lets a test see that it was sent.
    const bool delivered = m_webView.settings().isWebMessageEnabled();
    logEvent("message", {{"source", source}, {"json", json}, {"delivered", delivered}});
    if (!delivered) {
        return;
    }
    // Stays empty unless the relay supplied a string; the JSON form is passed on either way.
    std::optional<std::wstring> text;
    if (message.contains("text") && message["text"].is_string()) {
        text = wide(message["text"].get<std::string>());
    }
    auto args = ComPointer<WebMessageReceivedEventArgs>::adopt(
        new WebMessageReceivedEventArgs(wide(source), wide(json), std::move(text)));
    m_webView.events().webMessageReceived.raise(&m_webView, args.get());
}

void BrowserPage::processFailed() {
    logEvent("processFailed", {{"kind", "RenderProcessExited"}});
    auto args = ComPointer<ProcessFailedEventArgs>::adopt(
        new ProcessFailedEventArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED));
    m_webView.events().processFailed.raise(&m_webView, args.get());
}

// Raises the event and reports the host's decision once its handlers, deferrals included, are
// done. `handled` is read inside the callback for that reason; target, session and request go back
// unchanged so the relay can find the window.
void BrowserPage::newWindow(const nlohmann::json& message) {
    const std::string url = message.value("url", "");
    auto args = ComPointer<NewWindowRequestedEventArgs>::adopt(
        new NewWindowRequestedEventArgs(wide(url), UserInitiated::Yes));
    m_webView.events().newWindowRequested.raise(&m_webView, args.get());
    args->gate().handlersReturned(
        [this, args, message, url, webView = ComPointer<WebView>::share(&m_webView)] {
            logEvent("newWindow",
                     {{"uri", url}, {"handled", args->handled()}, {"newWindow", args->hasNewWindow()}});
            // The page may have been closed while a deferral was open.
            if (m_link) {
                m_link->send({{"op", "newWindow"},
                              {"url", url},
                              {"target", message.at("target")},
                              {"session", message.at("session")},
                              {"request", message.at("request")},
                              {"handled", args->handled()}});
            }
        });
}

void BrowserPage::tabOut(const nlohmann::json& message) {
    const auto reason = message.value("backward", false) ? COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS
                                                         : COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT;
    auto args = ComPointer<MoveFocusRequestedEventArgs>::adopt(new MoveFocusRequestedEventArgs(reason));
    m_webView.events().moveFocusRequested.raise(m_webView.controller(), args.get());
    logEvent("moveFocusRequested", {{"reason", moveFocusReasonName(reason)}, {"handled", args->handled()}});
    // The host's handler may have moved the focus itself or closed the web view; in both cases
    // there is nothing left to move.
    if (args->handled() || m_webView.isClosed()) {
        return;
    }
    // The runtime's default: the host's next tab stop window, and without one round the page.
    const HWND view = m_webView.viewWindow();
    const HWND next =
        GetNextDlgTabItem(m_webView.parentWindow(), view, reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS);
    // When the view is the only tab stop, the search can come back to the view itself, which
    // counts as finding none. Tab then goes to the page's first element and Shift+Tab to its last.
    if (next != nullptr && next != view) {
        SetFocus(next);
    } else {
        focusEdge(reason);
    }
}

} // namespace launcher::test::standin
