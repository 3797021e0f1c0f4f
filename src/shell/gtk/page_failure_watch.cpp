#include "shell/gtk/page_failure_watch.hpp"

#include "platform/standard_streams.hpp"
#include "shell/page_failure_policy.hpp"

#include <string>

namespace launcher::shell::gtk {
namespace {

struct Watch {
    std::string label;
    PageFailurePolicy policy;
};

// The window stays as it is and can be closed as ever; the message is not modal, since a modal
// dialog would hold back the window manager's close request for its parent.
void tellPlayer(WebKitWebView* view, const std::string& label) {
    const std::string text(pageStoppedText);
    platform::writeStandardErrorLine(text);
    GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    GtkWidget* dialog = newPageStoppedMessage(window);
    // A window without its page is of no use: the player's answer closes it too.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint, gpointer data) {
            const std::string owned = *static_cast<std::string*>(data);
            gtk_widget_destroy(GTK_WIDGET(self));
            if (WindowControls* owner = findWindow(owned)) {
                owner->close();
            }
        }),
        new std::string(label), +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); },
        GConnectFlags{});
    gtk_widget_show(dialog);
}

void terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        return; // the program's own doing, not a failure
    }
    auto& watch = *static_cast<Watch*>(data);
    switch (watch.policy.pageFailed(PageFailurePolicy::Clock::now())) {
    case PageFailureAnswer::Reload:
        // A new web process loads the page the view showed.
        webkit_web_view_reload(view);
        break;
    case PageFailureAnswer::TellPlayer:
        tellPlayer(view, watch.label);
        break;
    case PageFailureAnswer::Nothing:
        break;
    }
}

} // namespace

GtkWidget* newPageStoppedMessage(GtkWindow* parent) {
    const std::string text(pageStoppedText);
    // GTK's own "Close" button would speak the system's language, or English where GTK has no
    // translation; the program's texts are Russian.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Закрыть", GTK_RESPONSE_CLOSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
    return dialog;
}

void watchWebProcess(MainWindow& window) {
    g_signal_connect_data(
        window.view(), "web-process-terminated", G_CALLBACK(terminated), new Watch{window.label(), {}},
        +[](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags{});
}

} // namespace launcher::shell::gtk
