// The options of the web view's environment, as the WebView2 loader asks for them. The SDK's own
// implementation needs WRL, which mingw-w64 lacks; this is a plain COM object.
#pragma once

#include "platform/win32/com_pointer.hpp"
#include "webview2.hpp"

#include <windows.h>

namespace launcher::shell::win32 {

using platform::win32::ComPointer;

// A new options object: the runtime version the SDK was made for, no single sign-on with the
// system account, browser extensions off.
ComPointer<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions();

} // namespace launcher::shell::win32
