/*
 * Builds a GTK window with one WebKit view from a WindowSpec and carries out the window actions of
 * WindowControls. The constructor sets everything up before the window is realised, because the
 * visual must be chosen by then; the window manager functions need an existing GdkWindow, so they
 * wait for the realize handler. Events from the view feed the rest: button presses are stored for
 * startDragging, and zoom gestures are swallowed unless the settings allow them.
 */
#include "shell/gtk/main_window.hpp"

namespace launcher::shell::gtk {

namespace {

void setIcon(GtkWindow* window, WindowIcon icon) {
    // Four bytes per pixel, RGBA: a size of 2 would need 2 * 2 * 4 = 16 bytes. With data of
    // another length the window simply gets no icon from here.
    if (icon.size() != static_cast<std::size_t>(windowIconSize * windowIconSize * 4)) {
        return;
    }
    // The pixels are not copied, so the icon's storage has to outlive the pixbuf that the window
    // keeps.
    GBytes* bytes = g_bytes_new_static(icon.data(), icon.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, windowIconSize,
                                                  windowIconSize, windowIconSize * 4);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
}

void makeTransparent(GtkWidget* window) {
    // The RGBA visual must be set before the window is realised.
    GdkScreen* screen = gtk_widget_get_screen(window);
    // Without an RGBA visual the window keeps its default one and has no alpha channel.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
        gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
}

} // namespace

MainWindow::MainWindow(GtkApplication* application, WebKitWebContext* context, const WindowSpec& definition,
                       WindowIcon icon, bool controlledByAutomation)
    : m_definition(definition) {
    GtkWidget* window = gtk_application_window_new(application);
    m_window = GTK_WINDOW(window);
    gtk_window_set_title(m_window, definition.title.c_str());
    gtk_window_set_decorated(m_window, definition.decorations ? TRUE : FALSE);
    gtk_window_set_resizable(m_window, definition.resizable ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(m_window, definition.skipTaskbar ? TRUE : FALSE);
    gtk_window_set_accept_focus(m_window, definition.focusable ? TRUE : FALSE);
    gtk_window_set_keep_above(m_window, definition.alwaysOnTop ? TRUE : FALSE);
    if (definition.center) {
        gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    }
    setIcon(m_window, icon);
    if (definition.transparent) {
        makeTransparent(window);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // These are construct-only properties and cannot be set after creation. Each window gets its
    // own content manager, which keeps its script and message handler apart from those of other
    // windows.
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                          "user-content-manager", content, "is-controlled-by-automation",
                                          controlledByAutomation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    // GTK sizes a non-resizable window to its content's request, so the view asks for the logical size.
    gtk_widget_set_size_request(GTK_WIDGET(m_view), static_cast<gint>(definition.width),
                                static_cast<gint>(definition.height));
    gtk_window_set_default_size(m_window, static_cast<gint>(definition.width),
                                static_cast<gint>(definition.height));
    if (definition.transparent) {
        // The view paints an opaque background by default, which would hide the transparent window
        // beneath it.
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(m_view, &clear);
    }
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_enable_javascript(settings, definition.javascriptDisabled ? FALSE : TRUE);
    // The page is one fixed 2D panel: composited rendering gains it nothing, while setting up GL
    // costs the web process time and memory at every start, most of all where GL is software.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    g_signal_connect(m_view, "button-press-event", G_CALLBACK(rememberPress), this);
    if (!definition.zoomHotkeysEnabled) {
        g_signal_connect(m_view, "scroll-event", G_CALLBACK(filterZoom), this);
        g_signal_connect(m_view, "key-press-event", G_CALLBACK(filterZoom), this);
    }
    g_signal_connect(window, "realize", G_CALLBACK(restrictFunctions), this);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(m_view));
}

void MainWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(m_window));
    if (m_definition.focus) {
        gtk_window_present(m_window);
    }
}

void MainWindow::minimize() {
    gtk_window_iconify(m_window);
}

void MainWindow::close() {
    gtk_window_close(m_window);
}

void MainWindow::startDragging() {
    // Button 0 means no press has been seen yet. The window manager wants the button, root
    // position and time of a real press, and a page's request arrives only after that event, hence
    // the stored copy.
    if (m_lastPress.button == 0) {
        return;
    }
    gtk_window_begin_move_drag(m_window, static_cast<gint>(m_lastPress.button),
                               static_cast<gint>(m_lastPress.rootX), static_cast<gint>(m_lastPress.rootY),
                               m_lastPress.time);
}

void MainWindow::toggleMaximize() {
    // The window settings decide: a window that is not maximisable ignores the request.
    if (!m_definition.maximizable || !m_definition.resizable) {
        return;
    }
    if (gtk_window_is_maximized(m_window)) {
        gtk_window_unmaximize(m_window);
    } else {
        gtk_window_maximize(m_window);
    }
}

void MainWindow::setDecorations(bool decorated) {
    m_definition.decorations = decorated;
    gtk_window_set_decorated(m_window, decorated ? TRUE : FALSE);
}

gboolean MainWindow::rememberPress(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self) {
    // GDK also sends double and triple clicks through this signal; they follow plain presses that
    // are already stored.
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<MainWindow*>(self)->m_lastPress = {event->button, event->x_root, event->y_root,
                                                       event->time};
    }
    return FALSE; // the page still gets the press
}

gboolean MainWindow::filterZoom(GtkWidget* /*widget*/, GdkEvent* event, gpointer /*self*/) {
    GdkModifierType state{};
    // Tests the Ctrl bit alone, so Ctrl+Shift+plus is caught as well. Events without Ctrl, or with
    // no modifier state, go on to the page.
    if (!gdk_event_get_state(event, &state) || (state & GDK_CONTROL_MASK) == 0) {
        return FALSE;
    }
    // Checked before the key value, since GdkEvent is a union and a scroll event has no key to
    // read. Ctrl with the wheel ends here, while Ctrl+C reaches the default below.
    if (event->type == GDK_SCROLL) {
        return TRUE;
    }
    switch (event->key.keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_minus:
    case GDK_KEY_0:
    case GDK_KEY_KP_Add:
    case GDK_KEY_KP_Subtract:
    case GDK_KEY_KP_0:
        return TRUE;
    default:
        return FALSE;
    }
}

void MainWindow::restrictFunctions(GtkWidget* widget, gpointer self) {
    const WindowSpec& definition = static_cast<MainWindow*>(self)->m_definition;
    // A window with every flag but resizable set gets MOVE, MINIMIZE and CLOSE: maximising also
    // needs resizable, the same rule as in toggleMaximize.
    int functions = GDK_FUNC_MOVE;
    if (definition.resizable) {
        functions |= GDK_FUNC_RESIZE;
    }
    if (definition.minimizable) {
        functions |= GDK_FUNC_MINIMIZE;
    }
    if (definition.maximizable && definition.resizable) {
        functions |= GDK_FUNC_MAXIMIZE;
    }
    if (definition.closable) {
        functions |= GDK_FUNC_CLOSE;
    }
    gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

} // namespace launcher::shell::gtk
