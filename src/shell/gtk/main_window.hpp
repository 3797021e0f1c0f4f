// One top-level GTK window holding a WebKit web view, built from a `WindowSpec`.
#pragma once

#include "shell/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace launcher::shell::gtk {

// Ties a GTK window and its web view to the WindowControls interface. It cannot be copied, because
// signal handlers hold its address. The destructor leaves the widgets to GTK, so the object has to
// be dropped when GTK destroys the window, and the pointers it hands out must not be used after
// that.
class MainWindow final : public WindowControls {
public:
    // `context` is shared by every window; the window owns its widgets.
    MainWindow(GtkApplication* application, WebKitWebContext* context, const WindowSpec& definition,
               WindowIcon icon, bool controlledByAutomation);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override = default;

    const std::string& label() const override { return m_definition.label; }
    void minimize() override;
    void close() override;
    void startDragging() override;
    void toggleMaximize() override;
    void setDecorations(bool decorated) override;

    WebKitWebView* view() const { return m_view; }
    GtkWindow* window() const { return m_window; }
    void show();

private:
    struct LastPress {
        // 0 until the first press; GDK numbers buttons from 1.
        guint button = 0;
        gdouble rootX = 0;
        gdouble rootY = 0;
        guint32 time = 0;
    };

    static gboolean rememberPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean filterZoom(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void restrictFunctions(GtkWidget* widget, gpointer self);

    // A copy, so the spec given to the constructor need not live on; setDecorations keeps it up to
    // date.
    WindowSpec m_definition;
    GtkWindow* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    LastPress m_lastPress;
};

} // namespace launcher::shell::gtk
