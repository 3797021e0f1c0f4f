/*
 * Variant without automation: reports no request and ignores context and view.
 */
#include "shell/gtk/automation.hpp"

namespace launcher::shell::gtk {

bool automationRequested() {
    return false;
}

void enableAutomation(WebKitWebContext* /*context*/, WebKitWebView* /*view*/) {}

} // namespace launcher::shell::gtk
