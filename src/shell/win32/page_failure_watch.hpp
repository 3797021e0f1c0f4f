// Brings a window's page back when the runtime's process for it fails, or tells the player it cannot.
#pragma once

#include "webview2.hpp"

#include <string>

namespace launcher::shell::win32 {

// From now until the view is closed: a render process that exited is replaced by reloading the
// page, once a minute at most, and one that stays unresponsive is given time before its reload (see
// PageFailurePolicy); past that, or when the browser process itself exited (which takes the view
// with it), the player is asked to restart the launcher, and once the message is closed so is the
// window `windowLabel`.
void watchPageProcess(ICoreWebView2& view, std::string windowLabel);

} // namespace launcher::shell::win32
