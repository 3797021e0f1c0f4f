// The child window that stands for the browser's, as the host's keyboard meets it. The focus comes
// to it only as the runtime's does (MoveFocus sets it there) and leaves when the host takes it back
// (a click elsewhere, or activation, whose default gives the focus to the top-level window): each
// raises GotFocus or LostFocus. In browser mode the keys typed while it has the focus go to the page,
// and only then.
#pragma once

#include <windows.h>

namespace launcher::test::standin {

class WebView;

enum class Focus { Got, Lost };

// `view` reports to `webView` from now until unwatchViewWindow.
void watchViewWindow(HWND view, WebView& webView);
void unwatchViewWindow(HWND view);

} // namespace launcher::test::standin
