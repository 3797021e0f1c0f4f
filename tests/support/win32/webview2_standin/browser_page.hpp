// The browser mode of one web view: a real Chromium page on the Linux side shows what the host asks
// for, through the relay (relay_link.hpp, tests/support/chromium_relay.py). The host's calls go to
// the page as the runtime's would, and the page's requests, messages and navigations come back as
// the runtime's events, raised from the host's message loop:
//   Navigate, Reload           the page navigates or reloads; Source changes only at the commit,
//                              with SourceChanged and ContentLoading; NavigationCompleted at the end
//   each request of the page   (Frame)NavigationStarting first for a document (cancelled: it does
//                              not happen); then WebResourceRequested when a filter matches, the
//                              answer given to the page exactly; unmatched ones go to the network;
//                              a matched one left unanswered is failed and counted an error
//   AddScriptToExecuteOnDocumentCreated
//                              completes once the page has the script: every later document runs it
//                              before its own scripts
//   chrome.webview             postMessage in the top document raises WebMessageReceived; the
//                              host's PostWebMessageAs* reach its "message" listeners
//   a window the page opens    NewWindowRequested; handled, it is closed before it loads anything
//   the renderer's end         ProcessFailed (RenderProcessExited)
//   bounds, scale, visibility, background, Close
//                              the page's viewport in logical pixels and device scale factor, its
//                              default background; Close ends the page
//   the keyboard               the view window's focus is the page's; the keys it gets go to the page
//                              as the protocol's key events; MoveFocus Next or Previous focuses the
//                              page's first or last element; Tab (Shift+Tab) at the last (first)
//                              raises MoveFocusRequested, and unhandled the focus goes round the page
#pragma once

#include "support/win32/webview2_standin/relay_link.hpp"
#include "support/win32/webview2_standin/view_window.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace launcher::test::standin {

class WebView;

class BrowserPage {
public:
    using ScriptAdded = std::function<void(HRESULT)>;

    // The page of `webView`; null when the relay cannot be reached.
    static std::unique_ptr<BrowserPage> open(WebView& webView, std::uint16_t relayPort);

    void navigate(const std::wstring& uri);
    void reload();
    // `added` runs once the relay has the script; `id` is the stand-in's own.
    void addScript(const std::wstring& id, const std::wstring& text, ScriptAdded added);
    void removeScript(const std::wstring& id);
    void post(const std::string& json);
    void view(RECT bounds, bool visible);
    void background(COREWEBVIEW2_COLOR color);
    void focus(Focus focus);
    // The page's first element (Next) or last (Previous) takes the focus.
    void focusEdge(COREWEBVIEW2_MOVE_FOCUS_REASON reason);
    // A key message of the view window's.
    void key(UINT message, WPARAM wParam, LPARAM lParam);
    void close();

private:
    explicit BrowserPage(WebView& webView) : m_webView(webView) {}

    void receive(const nlohmann::json& message);
    void request(const nlohmann::json& message);
    void answer(const nlohmann::json& request, const char* action, nlohmann::json fields = {});
    void message(const nlohmann::json& message);
    void processFailed();
    void newWindow(const nlohmann::json& message);
    void tabOut(const nlohmann::json& message);

    WebView& m_webView;
    std::unique_ptr<RelayLink> m_link;
    int m_nextReply = 0;
    std::map<int, std::pair<std::wstring, ScriptAdded>> m_scriptsAdding;
    std::map<std::wstring, std::string> m_scriptIdentifiers; // stand-in id -> the page's
    UINT64 m_navigationId = 0;                               // of the top-level navigation under way
};

} // namespace launcher::test::standin
