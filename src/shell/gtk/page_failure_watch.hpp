// Brings a window's page back when its web process dies, or tells the player it cannot.
#pragma once

#include "shell/gtk/main_window.hpp"

namespace launcher::shell::gtk {

// From now until the window is gone: a web process that crashed or ran out of memory is replaced by
// reloading the page, once a minute at most; past that a message asks the player to restart the
// launcher, and closing it closes the window.
void watchWebProcess(MainWindow& window);

// The message that says the page stopped, for `parent` (titled like it), not yet shown; its one
// button, "Закрыть", answers GTK_RESPONSE_CLOSE.
GtkWidget* newPageStoppedMessage(GtkWindow* parent);

} // namespace launcher::shell::gtk
