// ICoreWebView2: settings, navigation, document-created scripts, resource filters, web messages and
// the events a script raises. Navigations and requests happen only when the script says so: the
// stand-in loads no page of its own.
#pragma once

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/event_source.hpp"
#include "support/win32/webview2_standin/navigation_event_args.hpp"
#include "support/win32/webview2_standin/settings.hpp"
#include "support/win32/webview2_standin/view_window.hpp"
#include "support/win32/webview2_standin/webview2.hpp"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher::test::standin {

// Forward declarations are enough here because the class holds both types through std::unique_ptr
// and returns a BrowserPage as a raw pointer. Code that calls into either type needs its full
// definition.
class BrowserPage;
class ScriptRunner;

// One source for each event that can be raised, held together so that the script reaches them
// through WebView::events(). The text given to each source is its event's name without the add_
// prefix. The second template argument is the interface passed as sender; the sources that leave
// it out use the default.
struct WebViewEvents {
    EventSource<ICoreWebView2WebResourceRequestedEventHandler> webResourceRequested{"WebResourceRequested"};
    EventSource<ICoreWebView2NavigationStartingEventHandler> navigationStarting{"NavigationStarting"};
    // Takes the same handler type as navigationStarting, so the compiler will not notice a frame
    // handler registered with the top-level source or the reverse. Only the member chosen and its
    // name keep them apart.
    EventSource<ICoreWebView2NavigationStartingEventHandler> frameNavigationStarting{
        "FrameNavigationStarting"};
    EventSource<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested{"NewWindowRequested"};
    EventSource<ICoreWebView2WebMessageReceivedEventHandler> webMessageReceived{"WebMessageReceived"};
    EventSource<ICoreWebView2ProcessFailedEventHandler> processFailed{"ProcessFailed"};
    EventSource<ICoreWebView2SourceChangedEventHandler> sourceChanged{"SourceChanged"};
    EventSource<ICoreWebView2ContentLoadingEventHandler> contentLoading{"ContentLoading"};
    EventSource<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted{"NavigationCompleted"};
    // The controller's.
    EventSource<ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2Controller> moveFocusRequested{
        "MoveFocusRequested"};
    // GotFocus and LostFocus have the same handler and sender types, so swapping the two members
    // would compile without a warning.
    EventSource<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller> gotFocus{"GotFocus"};
    EventSource<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller> lostFocus{"LostFocus"};

    void clear();
};

// As new as the SDK: the host may ask for any of ICoreWebView2_2 to ICoreWebView2_22 (unless the
// test says the runtime lacks them; see configuration.hpp).
class WebView final
    : public ComObject<ICoreWebView2_22, IID_ICoreWebView2_22, IID_ICoreWebView2_21, IID_ICoreWebView2_20,
                       IID_ICoreWebView2_19, IID_ICoreWebView2_18, IID_ICoreWebView2_17, IID_ICoreWebView2_16,
                       IID_ICoreWebView2_15, IID_ICoreWebView2_14, IID_ICoreWebView2_13, IID_ICoreWebView2_12,
                       IID_ICoreWebView2_11, IID_ICoreWebView2_10, IID_ICoreWebView2_9, IID_ICoreWebView2_8,
                       IID_ICoreWebView2_7, IID_ICoreWebView2_6, IID_ICoreWebView2_5, IID_ICoreWebView2_4,
                       IID_ICoreWebView2_3, IID_ICoreWebView2_2, IID_ICoreWebView2> {
public:
    // `view` is the child window standing for the browser's, inside the host's `parent`.
    WebView(HWND parent, HWND view);
    // Defined out of line because the std::unique_ptr members need ScriptRunner and BrowserPage to
    // be complete types when they delete them. Defaulting it here would break every includer that
    // sees only the forward declarations.
    ~WebView() override;

    // What the controller and the script use.
    bool isClosed() const { return m_closed; }
    // Releases every handler and the view window; most calls fail from then on.
    void close();
    HWND parentWindow() const { return m_parent; }
    HWND viewWindow() const { return m_view; }
    // Dereferences m_settings without a check, so it must hold an object whenever this is called.
    // The reference lasts no longer than that object.
    const Settings& settings() const { return *m_settings.get(); }
    // Returns a reference to the member, so a caller that needs the old address across a
    // navigation must copy it first.
    const std::wstring& source() const { return m_source; }
    // Replaces the stored address and does nothing else: no SourceChanged and no ContentLoading.
    // Use commitNavigation when the host should hear of the change.
    void setSource(std::wstring source) { m_source = std::move(source); }
    // The key in the newest document-created script that has one.
    std::optional<std::wstring> callKey() const;
    // Takes both the address and the kind of resource, because a filter is a pair of the two. In
    // WebView2 a host gets WebResourceRequested only for requests that one of its filters matches,
    // so the question belongs before raising that event.
    bool hasFilterFor(std::wstring_view uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
    // Increments before returning, so the first navigation gets 1, the second 2, and 0 is never
    // the first answer. Each call uses up a number: take it once per navigation and pass the same
    // value to commitNavigation and completeNavigation, or the host cannot match the events to
    // each other.
    UINT64 nextNavigationId() { return ++m_navigationIds; }
    // A top-level navigation committed: Source changes, with SourceChanged, and for a new document
    // ContentLoading.
    void commitNavigation(std::wstring uri, UINT64 navigationId, NewDocument newDocument);
    // The id must be the one the navigation was started with, since a host pairs
    // NavigationCompleted with the earlier events by it. The status tells the host why a
    // navigation failed.
    void completeNavigation(UINT64 navigationId, COREWEBVIEW2_WEB_ERROR_STATUS status);
    // Hands out the member itself, not a copy, so handlers added or raised through it are those of
    // this web view. The reference must not outlive the web view.
    WebViewEvents& events() { return m_events; }
    // Browser mode: the page through the relay; false when the relay cannot be reached.
    bool openBrowserPage(std::uint16_t relayPort);
    // The browser mode's page, or null in scripted mode.
    BrowserPage* browserPage() const { return m_browser.get(); }
    // The controller the focus events name as their sender; null once it is gone.
    ICoreWebView2Controller* controller() const { return m_controller; }
    // Stores the pointer without AddRef, so it does not keep the controller alive. The controller
    // has to be replaced by null here before it is destroyed, or controller() would return a
    // dangling pointer.
    void setController(ICoreWebView2Controller* controller) { m_controller = controller; }
    // The view window got or lost the keyboard focus: GotFocus or LostFocus, and the page's focus.
    void focusChanged(Focus focus);

    // add_ and remove_ of an event of the web view's or its controller's, logged.
    template <class Handler, class Sender>
    HRESULT addHandler(std::string_view name, EventSource<Handler, Sender>& source, Handler* handler,
                       EventRegistrationToken* token) {
        // Comes before the source is touched: a handler registered after close() would otherwise
        // be held again although close() has released them all. On this path the token is not
        // written.
        if (m_closed) {
            return refuseClosed(name);
        }
        // The token is read only when add succeeded, as the conditional operator evaluates just
        // the branch it picks. A registration that got token 5 is logged with {"token": 5}, a
        // failed one with an empty object, and in both cases the result goes to logCall.
        const HRESULT result = source.add(handler, token);
        return logCall(name,
                       SUCCEEDED(result) ? nlohmann::json{{"token", token->value}} : nlohmann::json::object(),
                       result);
    }
    // Has no check for m_closed, unlike addHandler, so a host that unregisters during its own
    // teardown can still do so after close(). An unknown token is passed on and logged like a
    // known one, since nothing is read back from remove.
    template <class Handler, class Sender>
    HRESULT removeHandler(std::string_view name, EventSource<Handler, Sender>& source,
                          EventRegistrationToken token) {
        source.remove(token);
        return logCall(name, {{"token", token.value}});
    }

    // Under the COM rules the caller gets its own reference through the out parameter and releases
    // it when done.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    // By the WebView2 contract the string is allocated for the caller, who frees it with
    // CoTaskMemFree.
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override;
    // WebViewEvents has no source for this event. The same goes for FrameNavigationCompleted,
    // ScriptDialogOpening, PermissionRequested, DocumentTitleChanged,
    // ContainsFullScreenElementChanged and WindowCloseRequested, so events() offers no way to
    // raise them.
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* handler,
                                                 EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                      EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
    // The id of the new script reaches the host through the completed handler, not through the
    // return value. The host needs it to remove the script later.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    // Expects the id that the completed handler of AddScriptToExecuteOnDocumentCreated delivered,
    // not the script's text.
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat,
                                             IStream* imageStream,
                                             ICoreWebView2CapturePreviewCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    // In WebView2 the text is parsed before the page sees it: 1 sent this way arrives as a number,
    // while PostWebMessageAsString delivers it as the string "1".
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override;
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                               ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override;
    HRESULT STDMETHODCALLTYPE GoBack() override;
    HRESULT STDMETHODCALLTYPE GoForward() override;
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
        LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                                                       EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override;
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
    HRESULT STDMETHODCALLTYPE
    add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
                                         EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) override;
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
    // In WebView2 the address is a pattern in which * stands for any run of characters and ? for a
    // single one.
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
    // Needs the same address pattern and context the filter was added with; the pattern alone does
    // not identify it.
    HRESULT STDMETHODCALLTYPE
    RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) override;
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) override;
#include "support/win32/webview2_standin/web_view_newer_methods.hpp"

private:
    // Keeps the id beside the text because removal goes by id while callKey looks through the
    // text.
    struct DocumentScript {
        std::wstring id;
        std::wstring text;
    };
    // The pair a filter is identified by. It has no field for request source kinds, so two filters
    // that differ only in those would look alike once stored here.
    struct Filter {
        std::wstring pattern;
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    };

    // Logs a call made after Close and answers it as the runtime does.
    HRESULT refuseClosed(std::string_view name);
    // The first three parameters are all string views, so arguments in the wrong order still
    // compile. Check the order at each call.
    HRESULT post(std::string_view name, std::string_view event, std::string_view field, LPCWSTR message);
    // The JSON is taken by value, so changes made to it inside do not reach the caller's object.
    HRESULT removeFilter(std::string_view name, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                         nlohmann::json fields);

    HWND m_parent;
    HWND m_view;
    // Not owned. Null until setController is called, so users of controller() must expect null.
    ICoreWebView2Controller* m_controller = nullptr;
    // Tested by addHandler before each registration and reported by isClosed().
    bool m_closed = false;
    ComPointer<Settings> m_settings;
    // What WebView2 itself reports as the source before the first navigation.
    std::wstring m_source = L"about:blank";
    // The order matters: callKey wants the newest script that has a key, so the sequence in which
    // scripts were added must survive removals.
    std::vector<DocumentScript> m_documentScripts;
    // Kept apart from the size of m_documentScripts, which shrinks on removal. After two additions
    // and one removal the size is 1, so ids derived from it could repeat.
    unsigned m_documentScriptIds = 0;
    std::vector<Filter> m_filters;
    // The last id handed out by nextNavigationId; 0 means there has been none.
    UINT64 m_navigationIds = 0;
    // Declared before m_script and m_browser. Members are destroyed in reverse order, so the
    // sources still exist while those two are torn down.
    WebViewEvents m_events;
    std::unique_ptr<ScriptRunner> m_script;
    // Empty in scripted mode. Being the last member, it is destroyed first, while the rest of the
    // web view's members are still intact.
    std::unique_ptr<BrowserPage> m_browser;
};

} // namespace launcher::test::standin
