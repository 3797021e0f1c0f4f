// Test builds only (LAUNCHER_TEST_HOOKS=ON).
#include "shell/gtk/automation.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace launcher::shell::gtk {

// Only the exact value "1" counts; an unset or empty variable, or "true", means no.
bool automationRequested() {
    const char* value = std::getenv("LAUNCHER_TEST_WEBDRIVER");
    return value != nullptr && std::string_view(value) == "1";
}

// The session does not exist until "automation-started" fires, so the handler for its views is
// connected from within that signal. `view` travels through both signals as a plain pointer
// without a reference and must stay alive while sessions can start. The unary plus turns each
// lambda into the function pointer that G_CALLBACK needs.
void enableAutomation(WebKitWebContext* context, WebKitWebView* view) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer viewData) {
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                                              return static_cast<WebKitWebView*>(data);
                                          }),
                                          viewData);
                     }),
                     view);
    // Deleting the session closes the view; end the window with it, or the driver reports "no such window".
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* closing, gpointer) {
                         // Destroys the top-level window that contains the view, not just the
                         // view.
                         gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(closing)));
                     }),
                     nullptr);
}

} // namespace launcher::shell::gtk
