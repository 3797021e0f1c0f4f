/*
 * Plays the browser's side of ICoreWebView2 in one of two modes. With a browser page open,
 * navigations, scripts and posted messages are forwarded to it; without one, Navigate queues a
 * made-up load on the dispatcher, and the first view to navigate also starts the test's script.
 * Both modes share the source, the filters, the document scripts and the event lists, and a load
 * is reported by commitNavigation and then completeNavigation. Closing is final: the events are
 * cleared, the window is destroyed, and later host calls are logged and refused.
 */
#include "support/win32/webview2_standin/web_view.hpp"

#include "support/win32/webview2_standin/browser_page.hpp"
#include "support/win32/webview2_standin/call_key.hpp"
#include "support/win32/webview2_standin/enum_names.hpp"
#include "support/win32/webview2_standin/handler_scope.hpp"
#include "support/win32/webview2_standin/script_runner.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/text.hpp"
#include "support/win32/webview2_standin/uri_pattern.hpp"
#include "support/win32/webview2_standin/view_window.hpp"

#include <algorithm>
#include <cstdint>

namespace launcher::test::standin {

// Lets go of the host's handlers, so that an event raised after close() finds nobody to call. An
// event list added to the struct needs its line here too, or its handlers stay registered past the
// close.
void WebViewEvents::clear() {
    webResourceRequested.clear();
    navigationStarting.clear();
    frameNavigationStarting.clear();
    newWindowRequested.clear();
    webMessageReceived.clear();
    processFailed.clear();
    sourceChanged.clear();
    contentLoading.clear();
    navigationCompleted.clear();
    moveFocusRequested.clear();
    gotFocus.clear();
    lostFocus.clear();
}

// The settings object is made once and lives as long as the view, so what the host puts through
// one get_Settings pointer is seen through the next. The window keeps a plain pointer to this
// object, not a counted reference, so close() has to detach it before the object goes.
WebView::WebView(HWND parent, HWND view)
    : ComObject("ICoreWebView2"), m_parent(parent), m_view(view),
      m_settings(ComPointer<Settings>::adopt(new Settings())) {
    watchViewWindow(m_view, *this);
}

// Defined here because ScriptRunner is a complete type in this file, which deleting it through its
// owning pointer requires.
WebView::~WebView() = default;

// Can be called repeatedly: only the first call does the work. The flag is set before the
// teardown, so a call that comes back in while the page or the window is going down already finds
// the view closed.
void WebView::close() {
    if (std::exchange(m_closed, true)) {
        return;
    }
    // Cleared before the page closes, so nothing the page does while closing reaches a host
    // handler through these lists.
    m_events.clear();
    if (m_browser) {
        m_browser->close();
    }
    // The window may be gone already, as Windows destroys child windows with their parent. Its
    // procedure is put back before DestroyWindow, so the messages sent during destruction,
    // WM_KILLFOCUS among them, no longer come to this view.
    if (IsWindow(m_view)) {
        unwatchViewWindow(m_view);
        DestroyWindow(m_view);
    }
}

// Called by the view window's procedure on WM_SETFOCUS and WM_KILLFOCUS. The page hears of the
// change before the host does. The sender is the controller, since GotFocus and LostFocus are
// events of the controller interface, and they carry no arguments, hence the null.
void WebView::focusChanged(Focus focus) {
    if (m_closed) {
        return;
    }
    logEvent("focus", {{"got", focus == Focus::Got}});
    if (m_browser) {
        m_browser->focus(focus);
    }
    (focus == Focus::Got ? m_events.gotFocus : m_events.lostFocus)
        .raise(m_controller, static_cast<IUnknown*>(nullptr));
}

// First half of a load. The source is stored before any event is raised, so a handler that calls
// get_Source gets the new URI. `uri` is taken by value because a caller may pass this view's own
// source, as Navigate does.
void WebView::commitNavigation(std::wstring uri, UINT64 navigationId, NewDocument newDocument) {
    m_source = std::move(uri);
    logEvent("committed", {{"uri", utf8(m_source)}});
    auto source = ComPointer<SourceChangedEventArgs>::adopt(new SourceChangedEventArgs(newDocument));
    m_events.sourceChanged.raise(this, source.get());
    // A move within the same document, such as to a fragment, changes the source but loads no
    // content, so it ends with SourceChanged alone.
    if (newDocument == NewDocument::Yes) {
        auto loading = ComPointer<ContentLoadingEventArgs>::adopt(new ContentLoadingEventArgs(navigationId));
        m_events.contentLoading.raise(this, loading.get());
    }
}

// Second half of a load; it names the page by m_source, so the commit has to come first.
// COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN is the value for "no error" here: with it the log says
// success true, with any other status false.
void WebView::completeNavigation(UINT64 navigationId, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    logEvent("completed",
             {{"uri", utf8(m_source)}, {"success", status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN}});
    auto args = ComPointer<NavigationCompletedEventArgs>::adopt(
        new NavigationCompletedEventArgs(navigationId, status));
    m_events.navigationCompleted.raise(this, args.get());
}

// Switches the view to browser mode. If the page can't be opened, m_browser stays empty, the
// result is false and calls keep taking the scripted branch. Calls made before this one took that
// branch as well, so it belongs ahead of the host's first navigation.
bool WebView::openBrowserPage(std::uint16_t relayPort) {
    m_browser = BrowserPage::open(*this, relayPort);
    return static_cast<bool>(m_browser);
}

// Searches from the newest script back, so a later key wins: if scripts 1 and 3 both carry one,
// script 3's is returned. A script the host has removed no longer counts.
std::optional<std::wstring> WebView::callKey() const {
    for (auto script = m_documentScripts.rbegin(); script != m_documentScripts.rend(); ++script) {
        if (auto key = findCallKey(script->text)) {
            return key;
        }
    }
    return std::nullopt;
}

// One matching filter is enough, and with no filters the answer is false. A filter for scripts
// does not cover an image request to the same URI; one for COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
// does.
bool WebView::hasFilterFor(std::wstring_view uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
    return std::ranges::any_of(m_filters, [&](const Filter& filter) {
        return (filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
               uriMatchesFilter(uri, filter.pattern);
    });
}

// Common answer of the host's calls after close(): the attempt still shows in the log, marked as
// closed, and the host gets a failure code.
HRESULT WebView::refuseClosed(std::string_view name) {
    return logCall(name, {{"closed", true}}, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

// The call is logged before the pointer is checked, so one with a null pointer shows in the log
// too.
HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    if (m_closed) {
        return refuseClosed("ICoreWebView2::get_Settings");
    }
    logCall("ICoreWebView2::get_Settings");
    if (settings == nullptr) {
        return E_POINTER;
    }
    *settings = m_settings.copy();
    return S_OK;
}

// In scripted mode this is the new URI as soon as Navigate returns; in browser mode it stays the
// old one until the page commits.
HRESULT WebView::get_Source(LPWSTR* uri) {
    if (m_closed) {
        return refuseClosed("ICoreWebView2::get_Source");
    }
    logCall("ICoreWebView2::get_Source", {{"value", utf8(m_source)}});
    return copyToCaller(m_source, uri);
}

// Returns before the load is reported: S_OK means only that the navigation was accepted, and the
// events come later.
HRESULT WebView::Navigate(LPCWSTR uri) {
    if (m_closed) {
        return refuseClosed("ICoreWebView2::Navigate");
    }
    // Null has to be caught before utf8(), which needs real text; jsonText() can log either case.
    if (uri == nullptr || *uri == L'\0') {
        return logCall("ICoreWebView2::Navigate", {{"uri", jsonText(uri)}}, E_INVALIDARG);
    }
    logCall("ICoreWebView2::Navigate", {{"uri", utf8(uri)}});
    if (m_browser) {
        // Source follows the page's commit.
        m_browser->navigate(uri);
        return S_OK;
    }
    // Set at once, ahead of the queued load, which reads it back when it commits.
    m_source = uri;
    // The scripted page has loaded once the host's message loop runs again; the script's steps come
    // after.
    StandIn::instance().dispatcher().post([self = ComPointer<WebView>::share(this), id = nextNavigationId()] {
        // The queued task holds its own reference, so the object is still there when it runs, but
        // the host may have closed the view in between; then no events are raised.
        if (!self->isClosed()) {
            self->commitNavigation(self->source(), id, NewDocument::Yes);
            self->completeNavigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
        }
    });
    // Reached only in scripted mode, so a browser navigation doesn't use up the claim. A later
    // Navigate, on this view or another, gets false and only loads. The runner is kept in a member
    // because it has to outlive this call.
    if (StandIn::instance().claimScript()) {
        m_script = std::make_unique<ScriptRunner>(*this, StandIn::instance().configuration().scriptPath);
        m_script->start();
    }
    return S_OK;
}

// In scripted mode the call is only logged: no load is queued and no navigation events follow.
HRESULT WebView::Reload() {
    if (m_closed) {
        return refuseClosed("ICoreWebView2::Reload");
    }
    logCall("ICoreWebView2::Reload", {{"uri", utf8(m_source)}});
    if (m_browser) {
        m_browser->reload();
    }
    return S_OK;
}

// Keeps the script for callKey() in both modes and reports its id through the handler, never
// through the return value. S_OK therefore says only that the script was accepted; whether adding
// it worked is the HRESULT the handler receives.
HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    constexpr std::string_view name = "ICoreWebView2::AddScriptToExecuteOnDocumentCreated";
    if (m_closed) {
        return refuseClosed(name);
    }
    if (javaScript == nullptr) {
        return logCall(name, {{"javaScript", nullptr}}, E_INVALIDARG);
    }
    // Ids count up for each view: "1", then "2". The counter never goes back, so after script "2"
    // is removed the next one is "3" and an old id can't hit a newer script.
    m_documentScripts.push_back({std::to_wstring(++m_documentScriptIds), javaScript});
    // A copy, since the completion runs later, when the vector may have grown or lost this entry.
    const std::wstring id = m_documentScripts.back().id;
    logCall(name, {{"javaScript", utf8(javaScript)}, {"id", utf8(id)}});
    if (m_browser) {
        // Complete once the page has it, with the result the relay gave.
        m_browser->addScript(
            id, javaScript,
            [handler =
                 ComPointer<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler),
             id](HRESULT result) {
                // Logged even when the host passed no handler, so a test can still see the
                // outcome.
                logEvent("scriptAdded", {{"id", utf8(id)}, {"result", hresultText(result)}});
                if (handler) {
                    const HandlerScope scope("AddScriptToExecuteOnDocumentCreatedCompleted");
                    handler->Invoke(result, SUCCEEDED(result) ? id.c_str() : nullptr);
                }
            });
        return S_OK;
    }
    // The id arrives later, from the message loop, as the runtime's does (or the test's failure).
    if (handler != nullptr) {
        StandIn::instance().dispatcher().post(
            [handler =
                 ComPointer<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler),
             id, failure = StandIn::instance().configuration().scriptFailure] {
                const HandlerScope scope("AddScriptToExecuteOnDocumentCreatedCompleted");
                // Without a configured failure the host gets S_OK and the id; with one, say
                // E_FAIL, it gets E_FAIL and a null id.
                handler->Invoke(failure.value_or(S_OK), failure ? nullptr : id.c_str());
            });
    }
    return S_OK;
}

// An id that isn't in the list removes nothing and gets the same answer as a known one. Null is
// treated as empty text, which no script has, as ids start at "1".
HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    if (m_closed) {
        return refuseClosed("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated");
    }
    const std::wstring_view wanted = id != nullptr ? id : L"";
    std::erase_if(m_documentScripts, [&](const DocumentScript& script) { return script.id == wanted; });
    if (m_browser) {
        m_browser->removeScript(std::wstring(wanted));
    }
    return logCall("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated", {{"id", jsonText(id)}});
}

// Shared path of both post calls. `field` is the log's key for the message and also picks its
// treatment: "json" must parse and is passed on as it is, anything else is plain text. `event` is
// the name logged when the message gets through.
HRESULT WebView::post(std::string_view name, std::string_view event, std::string_view field,
                      LPCWSTR message) {
    if (m_closed) {
        return refuseClosed(name);
    }
    if (message == nullptr) {
        return logCall(name, {{field, nullptr}}, E_INVALIDARG);
    }
    const std::string text = utf8(message);
    // accept() only tests the syntax and doesn't throw: {"a":1} passes, {a:1} is refused with
    // E_INVALIDARG.
    if (field == "json" && !nlohmann::json::accept(text)) {
        return logCall(name, {{field, text}}, E_INVALIDARG);
    }
    // Two entries on purpose: this one records what the host called, the next what became of the
    // message. The host gets S_OK even for a dropped message.
    logCall(name, {{field, text}});
    // With web messages off nothing reaches the page.
    logEvent(m_settings->isWebMessageEnabled() ? event : "postDropped", {{field, text}});
    if (m_browser && m_settings->isWebMessageEnabled()) {
        // The page is handed JSON either way. Plain text hello is encoded as "hello", quotes
        // included.
        m_browser->post(field == "json" ? text : nlohmann::json(text).dump());
    }
    return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR webMessageAsJson) {
    return post("ICoreWebView2::PostWebMessageAsJson", "postedJson", "json", webMessageAsJson);
}

// The text isn't parsed, so {"a":1} posted here arrives as a string, not as an object.
HRESULT WebView::PostWebMessageAsString(LPCWSTR webMessageAsString) {
    return post("ICoreWebView2::PostWebMessageAsString", "posted", "text", webMessageAsString);
}

// Adding the same filter twice stores it twice, and each entry needs its own removal.
HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) {
    if (m_closed) {
        return refuseClosed("ICoreWebView2::AddWebResourceRequestedFilter");
    }
    // A null URI is an empty filter, which matches nothing.
    m_filters.push_back({uri != nullptr ? uri : L"", resourceContext});
    return logCall("ICoreWebView2::AddWebResourceRequestedFilter",
                   {{"uri", jsonText(uri)}, {"context", resourceContextName(resourceContext)}});
}

// Compares the pattern's text and the context exactly, without expanding wildcards: a filter for *
// is removed only by *. Null equals empty, as it does when adding. The callers build `fields`, so
// each logs its own arguments.
HRESULT WebView::removeFilter(std::string_view name, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                              nlohmann::json fields) {
    if (m_closed) {
        return refuseClosed(name);
    }
    const std::wstring_view pattern = uri != nullptr ? uri : L"";
    const auto filter = std::ranges::find_if(m_filters, [&](const Filter& candidate) {
        return candidate.pattern == pattern && candidate.context == context;
    });
    // One removal per addition; a filter never added is an error.
    if (filter == m_filters.end()) {
        return logCall(name, fields, E_INVALIDARG);
    }
    // Erases the first match only: after two equal additions, two removals succeed and a third
    // gets E_INVALIDARG.
    m_filters.erase(filter);
    return logCall(name, fields);
}

HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) {
    return removeFilter("ICoreWebView2::RemoveWebResourceRequestedFilter", uri, resourceContext,
                        {{"uri", jsonText(uri)}, {"context", resourceContextName(resourceContext)}});
}

// Stores into the same list as the older call and keeps the source kinds only in the log, so
// hasFilterFor() treats both sorts of filter alike.
HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) {
    constexpr std::string_view name = "ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds";
    if (m_closed) {
        return refuseClosed(name);
    }
    // The stand-in's requests all come from documents, which every source kind but none covers.
    m_filters.push_back({uri != nullptr ? uri : L"", resourceContext});
    return logCall(name, {{"uri", jsonText(uri)},
                          {"context", resourceContextName(resourceContext)},
                          {"sourceKinds", static_cast<std::uint32_t>(requestSourceKinds)}});
}

// The source kinds play no part in finding the filter; URI and context decide.
HRESULT WebView::RemoveWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) {
    return removeFilter("ICoreWebView2_22::RemoveWebResourceRequestedFilterWithRequestSourceKinds", uri,
                        resourceContext,
                        {{"uri", jsonText(uri)},
                         {"context", resourceContextName(resourceContext)},
                         {"sourceKinds", static_cast<std::uint32_t>(requestSourceKinds)}});
}

// This and the following pairs only bind a log name to an event list. A pair must use the same
// list in both methods, since a token is looked up in the list it is removed from.
HRESULT WebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_NavigationStarting", m_events.navigationStarting, handler, token);
}

HRESULT WebView::remove_NavigationStarting(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_NavigationStarting", m_events.navigationStarting, token);
}

HRESULT WebView::add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                             EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_FrameNavigationStarting", m_events.frameNavigationStarting, handler,
                      token);
}

HRESULT WebView::remove_FrameNavigationStarting(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_FrameNavigationStarting", m_events.frameNavigationStarting,
                         token);
}

HRESULT WebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                   EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_ProcessFailed", m_events.processFailed, handler, token);
}

HRESULT WebView::remove_ProcessFailed(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_ProcessFailed", m_events.processFailed, token);
}

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_WebMessageReceived", m_events.webMessageReceived, handler, token);
}

HRESULT WebView::remove_WebMessageReceived(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_WebMessageReceived", m_events.webMessageReceived, token);
}

HRESULT WebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_NewWindowRequested", m_events.newWindowRequested, handler, token);
}

HRESULT WebView::remove_NewWindowRequested(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_NewWindowRequested", m_events.newWindowRequested, token);
}

// Raised by commitNavigation for every commit, including those within the same document.
HRESULT WebView::add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                   EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_SourceChanged", m_events.sourceChanged, handler, token);
}

HRESULT WebView::remove_SourceChanged(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_SourceChanged", m_events.sourceChanged, token);
}

// Raised after SourceChanged, and only when the commit brings a new document.
HRESULT WebView::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                    EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_ContentLoading", m_events.contentLoading, handler, token);
}

HRESULT WebView::remove_ContentLoading(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_ContentLoading", m_events.contentLoading, token);
}

// Raised by completeNavigation, in scripted mode straight after the commit's events and in the
// same queued task.
HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_NavigationCompleted", m_events.navigationCompleted, handler, token);
}

HRESULT WebView::remove_NavigationCompleted(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_NavigationCompleted", m_events.navigationCompleted, token);
}

// In WebView2 a handler alone hears nothing: the request must also match a filter the host has
// added.
HRESULT WebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
    return addHandler("ICoreWebView2::add_WebResourceRequested", m_events.webResourceRequested, handler,
                      token);
}

HRESULT WebView::remove_WebResourceRequested(EventRegistrationToken token) {
    return removeHandler("ICoreWebView2::remove_WebResourceRequested", m_events.webResourceRequested, token);
}

} // namespace launcher::test::standin
