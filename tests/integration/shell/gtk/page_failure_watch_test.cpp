#include "shell/gtk/page_failure_watch.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace launcher::shell::gtk {
namespace {

// The labels of every button inside `widget`, in the order GTK keeps them.
void collectButtonLabels(GtkWidget* widget, std::vector<std::string>& labels) {
    if (GTK_IS_BUTTON(widget)) {
        labels.emplace_back(gtk_button_get_label(GTK_BUTTON(widget)));
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer data) {
                collectButtonLabels(child, *static_cast<std::vector<std::string>*>(data));
            },
            &labels);
    }
}

TEST(PageStoppedMessage, ItsButtonSaysZakrytWhateverTheLocale) {
    // A system without Russian translations: GTK's own buttons would be English there.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "C", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(parent), "Тарвель");
    GtkWidget* dialog = newPageStoppedMessage(GTK_WINDOW(parent));

    std::vector<std::string> labels;
    collectButtonLabels(dialog, labels);
    EXPECT_EQ(labels, std::vector<std::string>{"Закрыть"});
    GtkWidget* close = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    ASSERT_NE(close, nullptr);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(close)), "Закрыть");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Тарвель");
    gtk_widget_destroy(parent); // destroys the dialog with it
}

} // namespace
} // namespace launcher::shell::gtk
