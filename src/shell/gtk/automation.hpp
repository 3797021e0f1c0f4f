// WebDriver automation of the real window. Only test builds allow it; a release build links the
// disabled variant, which reads nothing and allows nothing.
#pragma once

#include <webkit2/webkit2.h>

namespace launcher::shell::gtk {

// Whether this run is driven by WebKitWebDriver.
bool automationRequested();

// Allows automation on the context and hands `view` to each automation session that asks for one.
void enableAutomation(WebKitWebContext* context, WebKitWebView* view);

} // namespace launcher::shell::gtk
