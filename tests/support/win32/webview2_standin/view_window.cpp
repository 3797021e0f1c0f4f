#include "support/win32/webview2_standin/view_window.hpp"

#include "support/win32/webview2_standin/browser_page.hpp"
#include "support/win32/webview2_standin/web_view.hpp"

namespace launcher::test::standin {
namespace {

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* webView = reinterpret_cast<WebView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (webView == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    BrowserPage* page = webView->browserPage();
    switch (message) {
    case WM_SETFOCUS:
        webView->focusChanged(Focus::Got);
        return 0;
    case WM_KILLFOCUS:
        webView->focusChanged(Focus::Lost);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        if (page != nullptr) {
            page->key(message, wParam, lParam);
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // The page sees them, and the system's own keys (Alt+F4) still work as they do over the runtime.
        if (page != nullptr) {
            page->key(message, wParam, lParam);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void watchViewWindow(HWND view, WebView& webView) {
    SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&webView));
    SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&viewProcedure));
}

void unwatchViewWindow(HWND view) {
    // Back to the class's own procedure: nothing of the DLL's is left to call once it unloads.
    SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    SetWindowLongPtrW(view, GWLP_USERDATA, 0);
}

} // namespace launcher::test::standin
