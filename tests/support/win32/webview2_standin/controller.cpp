#include "support/win32/webview2_standin/controller.hpp"

#include "support/win32/webview2_standin/browser_page.hpp"
#include "support/win32/webview2_standin/enum_names.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/text.hpp"

namespace launcher::test::standin {
namespace {

nlohmann::json color(const COREWEBVIEW2_COLOR& value) {
    return {{"A", value.A}, {"R", value.R}, {"G", value.G}, {"B", value.B}};
}

} // namespace

HRESULT Controller::create(HWND parent, ComPointer<Controller>& controller) {
    StandIn& standIn = StandIn::instance();
    RECT client{};
    GetClientRect(parent, &client);
    const HWND view = CreateWindowExW(
        0, standIn.viewWindowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, client.left, client.top,
        client.right - client.left, client.bottom - client.top, parent, nullptr, standIn.module(), nullptr);
    if (view == nullptr) {
        return E_FAIL;
    }
    auto webView = ComPointer<WebView>::adopt(new WebView(parent, view));
    // In browser mode a relay that cannot be reached is a browser process that did not start.
    if (const auto port = standIn.configuration().relayPort; port != 0 && !webView->openBrowserPage(port)) {
        webView->close();
        return E_FAIL;
    }
    controller = ComPointer<Controller>::adopt(new Controller(parent, std::move(webView), client));
    controller->moveView();
    return S_OK;
}

Controller::Controller(HWND parent, ComPointer<WebView> webView, RECT bounds)
    : ComObject("ICoreWebView2Controller"), m_parent(parent), m_webView(std::move(webView)),
      m_bounds(bounds) {
    m_webView->setController(this);
}

Controller::~Controller() {
    m_webView->setController(nullptr);
    m_webView->close();
}

// The log line gets "closed": true and the result 0x8007139F, which tells this refusal apart from
// one for a bad argument.
HRESULT Controller::refuseClosed(std::string_view name) {
    return logCall(name, {{"closed", true}}, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

void Controller::moveView() {
    SetWindowPos(m_webView->viewWindow(), nullptr, m_bounds.left, m_bounds.top,
                 m_bounds.right - m_bounds.left, m_bounds.bottom - m_bounds.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (BrowserPage* page = m_webView->browserPage()) {
        page->view(m_bounds, m_visible);
    }
}

HRESULT Controller::get_IsVisible(BOOL* isVisible) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::get_IsVisible");
    }
    // The getters log before they check the out pointer, so a call with a null one is recorded
    // too, and E_POINTER goes to the host alone.
    logCall("ICoreWebView2Controller::get_IsVisible", {{"value", m_visible}});
    if (isVisible == nullptr) {
        return E_POINTER;
    }
    *isVisible = m_visible;
    return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL isVisible) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::put_IsVisible");
    }
    m_visible = isVisible != FALSE;
    ShowWindow(m_webView->viewWindow(), m_visible ? SW_SHOWNA : SW_HIDE);
    if (BrowserPage* page = m_webView->browserPage()) {
        page->view(m_bounds, m_visible);
    }
    return logCall("ICoreWebView2Controller::put_IsVisible", {{"value", m_visible}});
}

HRESULT Controller::get_Bounds(RECT* bounds) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::get_Bounds");
    }
    logCall("ICoreWebView2Controller::get_Bounds", {{"value", jsonRectangle(m_bounds)}});
    if (bounds == nullptr) {
        return E_POINTER;
    }
    *bounds = m_bounds;
    return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::put_Bounds");
    }
    m_bounds = bounds;
    moveView();
    return logCall("ICoreWebView2Controller::put_Bounds", {{"value", jsonRectangle(bounds)}});
}

HRESULT Controller::get_ZoomFactor(double* zoomFactor) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::get_ZoomFactor");
    }
    logCall("ICoreWebView2Controller::get_ZoomFactor", {{"value", m_zoomFactor}});
    if (zoomFactor == nullptr) {
        return E_POINTER;
    }
    *zoomFactor = m_zoomFactor;
    return S_OK;
}

HRESULT Controller::put_ZoomFactor(double zoomFactor) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::put_ZoomFactor");
    }
    // A zoom factor of zero or less is not allowed.
    if (!(zoomFactor > 0.0)) {
        // The negated comparison also catches NaN, for which `zoomFactor <= 0.0` would be false.
        // The stored factor stays as it was.
        return logCall("ICoreWebView2Controller::put_ZoomFactor", {{"value", zoomFactor}}, E_INVALIDARG);
    }
    // Kept for get_ZoomFactor; the window itself is not scaled.
    m_zoomFactor = zoomFactor;
    return logCall("ICoreWebView2Controller::put_ZoomFactor", {{"value", zoomFactor}});
}

HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) {
    constexpr std::string_view name = "ICoreWebView2Controller::SetBoundsAndZoomFactor";
    if (m_webView->isClosed()) {
        return refuseClosed(name);
    }
    // Built before the check, so that a refused call logs the same arguments as an accepted one.
    const nlohmann::json fields = {{"bounds", jsonRectangle(bounds)}, {"zoomFactor", zoomFactor}};
    // Both change or neither does.
    if (!(zoomFactor > 0.0)) {
        return logCall(name, fields, E_INVALIDARG);
    }
    m_bounds = bounds;
    m_zoomFactor = zoomFactor;
    moveView();
    return logCall(name, fields);
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::MoveFocus");
    }
    logCall("ICoreWebView2Controller::MoveFocus", {{"reason", moveFocusReasonName(reason)}});
    SetFocus(m_webView->viewWindow());
    // Programmatic: the element that had the focus keeps it. Next and Previous: the page's first or last.
    if (BrowserPage* page = m_webView->browserPage();
        page != nullptr && reason != COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC) {
        page->focusEdge(reason);
    }
    return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parentWindow) {
    // Answered after Close as well: the handle is kept here and does not depend on the WebView.
    logCall("ICoreWebView2Controller::get_ParentWindow",
            {{"value", reinterpret_cast<std::uintptr_t>(m_parent)}});
    if (parentWindow == nullptr) {
        return E_POINTER;
    }
    *parentWindow = m_parent;
    return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
    }
    // A child window moves along with its parent, so there is no position to update here.
    return logCall("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
}

HRESULT Controller::Close() {
    // Logged first, so that the call stands in the log ahead of whatever closing the view leads
    // to.
    logCall("ICoreWebView2Controller::Close");
    m_webView->close();
    return S_OK;
}

// By the COM rules for out parameters, the host owns the reference it gets here and has to release
// it.
HRESULT Controller::get_CoreWebView2(ICoreWebView2** coreWebView2) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller::get_CoreWebView2");
    }
    logCall("ICoreWebView2Controller::get_CoreWebView2");
    if (coreWebView2 == nullptr) {
        return E_POINTER;
    }
    *coreWebView2 = m_webView.copy();
    return S_OK;
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) {
    if (m_webView->isClosed()) {
        return refuseClosed("ICoreWebView2Controller2::get_DefaultBackgroundColor");
    }
    logCall("ICoreWebView2Controller2::get_DefaultBackgroundColor", {{"value", color(m_background)}});
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_background;
    return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) {
    constexpr std::string_view name = "ICoreWebView2Controller2::put_DefaultBackgroundColor";
    if (m_webView->isClosed()) {
        return refuseClosed(name);
    }
    // Opaque or fully transparent: semi-transparent colours are refused.
    if (value.A != 0 && value.A != 255) {
        return logCall(name, {{"value", color(value)}}, E_INVALIDARG);
    }
    m_background = value;
    if (BrowserPage* page = m_webView->browserPage()) {
        page->background(value);
    }
    return logCall(name, {{"value", color(value)}});
}

HRESULT Controller::add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                           EventRegistrationToken* token) {
    return m_webView->addHandler("ICoreWebView2Controller::add_MoveFocusRequested",
                                 m_webView->events().moveFocusRequested, handler, token);
}

HRESULT Controller::remove_MoveFocusRequested(EventRegistrationToken token) {
    return m_webView->removeHandler("ICoreWebView2Controller::remove_MoveFocusRequested",
                                    m_webView->events().moveFocusRequested, token);
}

HRESULT Controller::add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                 EventRegistrationToken* token) {
    return m_webView->addHandler("ICoreWebView2Controller::add_GotFocus", m_webView->events().gotFocus,
                                 handler, token);
}

HRESULT Controller::remove_GotFocus(EventRegistrationToken token) {
    return m_webView->removeHandler("ICoreWebView2Controller::remove_GotFocus", m_webView->events().gotFocus,
                                    token);
}

HRESULT Controller::add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                  EventRegistrationToken* token) {
    return m_webView->addHandler("ICoreWebView2Controller::add_LostFocus", m_webView->events().lostFocus,
                                 handler, token);
}

HRESULT Controller::remove_LostFocus(EventRegistrationToken token) {
    return m_webView->removeHandler("ICoreWebView2Controller::remove_LostFocus",
                                    m_webView->events().lostFocus, token);
}

// clang-format off
HRESULT Controller::add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2Controller::add_ZoomFactorChanged"); }
HRESULT Controller::remove_ZoomFactorChanged(EventRegistrationToken) { return notImplemented("ICoreWebView2Controller::remove_ZoomFactorChanged"); }
HRESULT Controller::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler*, EventRegistrationToken*) { return notImplemented("ICoreWebView2Controller::add_AcceleratorKeyPressed"); }
HRESULT Controller::remove_AcceleratorKeyPressed(EventRegistrationToken) { return notImplemented("ICoreWebView2Controller::remove_AcceleratorKeyPressed"); }
HRESULT Controller::put_ParentWindow(HWND) { return notImplemented("ICoreWebView2Controller::put_ParentWindow"); }
// clang-format on

} // namespace launcher::test::standin
