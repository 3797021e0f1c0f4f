// The floor for the launcher's start-up and memory: the least a GTK program does to show the same
// picture of the server list with WebKitGTK. A window like the launcher's (1280×720, centred,
// borderless, transparent) holds a web view that loads a static copy of the rendered list, without
// scripts, from memory: a URI scheme hands out the stored bytes as they are, with their types.
// It leaves every choice to GTK and WebKit; with `--launcher-settings` it makes the launcher's own
// (no GL compositing, no GL in GDK), so that the two differ only by the launcher's work. With
// `--one-script` the page runs one line of script: the JavaScript engine's own start-up cost.
// `--engine-choices` adds the engine choices the launcher made later (no DMA-BUF renderer, the
// render node named, no script JIT): the floor for a program that makes them.
// `--serve-folder DIR` serves the files of DIR instead (the built page with the bench's own
// transport, for the time to the feed's values), `--proxy URI` sends its requests through that
// proxy and `--any-certificate` accepts the bench's throw-away certificate.
#include "bare_files.hpp"

#include <gtk/gtk.h>
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace {

std::string_view contentType(std::string_view path) {
    const auto ends = [&](std::string_view suffix) { return path.ends_with(suffix); };
    if (ends(".css")) {
        return "text/css";
    }
    if (ends(".js")) {
        return "text/javascript";
    }
    if (ends(".woff2")) {
        return "font/woff2";
    }
    if (ends(".webp")) {
        return "image/webp";
    }
    if (ends(".json")) {
        return "application/json";
    }
    return "text/html";
}

// Answers the request with the bytes (freed by `release` once WebKit is done), or as not found.
void finish(WebKitURISchemeRequest* request, std::string_view path, const char* bytes, gsize size,
            GDestroyNotify release) {
    if (bytes == nullptr) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not stored");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), release);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), contentType(path).data());
    g_object_unref(stream);
}

// A file of the folder; the root is its index.html.
void serveFolder(WebKitURISchemeRequest* request, gpointer folder) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/" || path.find("..") != std::string::npos) {
        path = "/index.html";
    }
    gchar* bytes = nullptr;
    gsize size = 0;
    const std::string file = static_cast<const char*>(folder) + path;
    if (!g_file_get_contents(file.c_str(), &bytes, &size, nullptr)) {
        bytes = nullptr;
    }
    finish(request, path, bytes, size, g_free);
}

void serve(WebKitURISchemeRequest* request, gpointer /*data*/) {
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    for (const bench::BareFile& file : bench::bareFiles()) {
        if (file.path == path) {
            finish(request, path, file.bytes.data(), file.bytes.size(), nullptr);
            return;
        }
    }
    finish(request, path, nullptr, 0, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const auto given = [&](std::string_view option) {
        for (int i = 1; i < argc; ++i) {
            if (option == argv[i]) {
                return true;
            }
        }
        return false;
    };
    const bool launcherSettings = given("--launcher-settings");
    const bool oneScript = given("--one-script");
    const bool engineChoices = given("--engine-choices");
    const auto valueOf = [&](std::string_view option) -> const char* {
        for (int i = 1; i + 1 < argc; ++i) {
            if (option == argv[i]) {
                return argv[i + 1];
            }
        }
        return nullptr;
    };
    const char* folder = valueOf("--serve-folder");
    const char* proxy = valueOf("--proxy");
    if (launcherSettings) {
        g_setenv("GDK_GL", "disable", FALSE);
    }
    if (engineChoices) {
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
        g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128", FALSE);
        g_setenv("JSC_useJIT", "false", FALSE);
    }
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Тарвель");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitWebContext* context = webkit_web_context_get_default();
    if (folder != nullptr) {
        webkit_web_context_register_uri_scheme(context, "bare", serveFolder, const_cast<char*>(folder),
                                               nullptr);
    } else {
        webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    }
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
    if (proxy != nullptr) {
        WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy, nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                               settings);
        webkit_network_proxy_settings_free(settings);
    }
    if (given("--any-certificate")) {
        webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
    }
    GtkWidget* view = webkit_web_view_new_with_context(context);
    if (oneScript) {
        // One line of script, so that the page pays for starting the JavaScript engine and no more.
        WebKitUserScript* script = webkit_user_script_new(
            "document.documentElement.dataset.started = '1';", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        webkit_user_content_manager_add_script(
            webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view)), script);
        webkit_user_script_unref(script);
    }
    gtk_widget_set_size_request(view, 1280, 720);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    if (launcherSettings) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
