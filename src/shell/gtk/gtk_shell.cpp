#include "build_settings.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/engine_settings.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/navigation_guard.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/page_failure_watch.hpp"
#include "shell/shell.hpp"

#include <csignal>
#include <cstdlib>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace launcher::shell {

std::string_view assetOrigin() {
    // No trailing slash: isOnAllowedOrigin looks at the character after the origin, and startUrl
    // adds the "/" itself.
    return "tarvel://localhost";
}

// WebKit's script message handler answers each message with a promise of the reply.
std::string_view pagePostExpression() {
    // The bind keeps `this` on the handler, which postMessage needs when the page calls it as a
    // plain function. The last name has to equal bridgeHandlerName.
    return "((handler) => handler.postMessage.bind(handler))(window.webkit.messageHandlers.tarvel)";
}

namespace gtk {
namespace {

struct ShellState {
    const LauncherConfig& config;
    ShellHooks hooks;
    WebKitWebContext* context = nullptr;
    std::vector<std::unique_ptr<MainWindow>> windows;
    bool ready = false;
};

ShellState* runningShell = nullptr; // the one event loop of the process; main thread only

WebKitWebContext* makeContext(const LauncherConfig& config) {
    // An ordinary persistent profile in the per-user application folder.
    const std::string dataDir = std::string(g_get_user_data_dir()) + "/" + config.identifier + "/webview";
    const std::string cacheDir = std::string(g_get_user_cache_dir()) + "/" + config.identifier + "/webview";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The cache model stays WebKit's default. The document-viewer model, which would seem to fit one
    // page, keeps no memory cache: the scripts and fonts the page preloads are dropped before use
    // and asked for a second time, which delays the first paint by about a fifth.
    return context;
}

// WebDriver automation of the real window, which only a test build allows: whether WebKitWebDriver
// drives this run (LAUNCHER_TEST_WEBDRIVER=1).
bool automationRequested() {
    if constexpr (build::testHooks) {
        const char* value = std::getenv("LAUNCHER_TEST_WEBDRIVER");
        return value != nullptr && std::string_view(value) == "1";
    }
    return false;
}

// Allows automation on the context and hands `view` to each automation session that asks for one.
void enableAutomation(WebKitWebContext* context, WebKitWebView* view) {
    if constexpr (build::testHooks) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(
            context, "automation-started",
            G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer viewData) {
                g_signal_connect(session, "create-web-view",
                                 G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                                     return static_cast<WebKitWebView*>(data);
                                 }),
                                 viewData);
            }),
            view);
        // Deleting the session closes the view; end the window with it, or the driver reports "no
        // such window".
        g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* closing, gpointer) {
                             gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(closing)));
                         }),
                         nullptr);
    }
}

std::string startUrl(const LauncherConfig& config) {
    if constexpr (build::developmentBuild) {
        return config.devUrl;
    }
    return std::string(assetOrigin()) + "/";
}

void openWindow(GtkApplication* application, ShellState& state, const WindowSpec& definition) {
    const bool automated = automationRequested();
    auto window = std::make_unique<MainWindow>(application, state.context, definition,
                                               state.config.defaultWindowIcon, automated);
    MainWindow& opened = *window;
    if (automated) {
        enableAutomation(state.context, opened.view());
    }
    const std::vector<std::string> origins = allowedPageOrigins(state.config);
    // The guard, the bridge and the failure watch go on before the load below, so that the first
    // navigation passes the guard and the injected script is in place at document start.
    guardNavigation(opened.view(), origins);
    connectPageBridge(opened, state.hooks, origins);
    watchWebProcess(opened);

    // The state owns the window until GTK destroys it.
    g_signal_connect(opened.window(), "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                         auto& windows = static_cast<ShellState*>(data)->windows;
                         // This deletes the MainWindow, so a pointer from findWindow ends here;
                         // look the window up again by label instead of keeping one.
                         std::erase_if(windows,
                                       [widget](const auto& w) { return GTK_WIDGET(w->window()) == widget; });
                     }),
                     &state);
    webkit_web_view_load_uri(opened.view(), startUrl(state.config).c_str());
    opened.show();
    state.windows.push_back(std::move(window));
}

void activate(GtkApplication* application, gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    // Another activation would reuse the context. The asset scheme is registered on it once,
    // before a window loads its page.
    if (state.context == nullptr) {
        state.context = makeContext(state.config);
        registerAssetScheme(state.context, state.hooks.serveAsset);
    }
    for (const WindowSpec& definition : state.config.windows) {
        if (definition.create) {
            openWindow(application, state, definition);
        }
    }
    if (!state.ready) {
        state.ready = true;
        // Queued as an idle source, so the hook runs from the loop after this function has
        // returned; the flag keeps it to one call.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer hookData) -> gboolean {
                auto* shellState = static_cast<ShellState*>(hookData);
                if (shellState->hooks.onReady) {
                    shellState->hooks.onReady();
                }
                return G_SOURCE_REMOVE;
            },
            &state, nullptr);
    }
}

// A logout (SIGHUP, SIGTERM) or Ctrl+C ends the launcher as closing its window does: the event loop
// returns with status 0, and the exit clean-up runs.
std::vector<guint> quitOnSignals(GtkApplication* application) {
    std::vector<guint> sources;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        sources.push_back(g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                g_application_quit(G_APPLICATION(data));
                return G_SOURCE_CONTINUE;
            },
            application));
    }
    return sources;
}

} // namespace
} // namespace gtk

WindowControls* findWindow(std::string_view label) {
    if (gtk::runningShell == nullptr) {
        return nullptr;
    }
    for (const auto& window : gtk::runningShell->windows) {
        if (window->label() == label) {
            return window.get();
        }
    }
    return nullptr;
}

void sendPageEvent(std::string_view windowLabel, std::string_view name, std::string_view detailJson) {
    if (gtk::runningShell == nullptr) {
        return;
    }
    // There is no early exit: windows sharing a label each get the event, while findWindow returns
    // the first opened.
    for (const auto& window : gtk::runningShell->windows) {
        if (window->label() == windowLabel) {
            gtk::dispatchPageEvent(*window, name, detailJson, allowedPageOrigins(gtk::runningShell->config));
        }
    }
}

int runShell(const LauncherConfig& config, ShellHooks hooks, int argc, char** argv) {
    gtk::ShellState state{
        .config = config, .hooks = std::move(hooks), .context = nullptr, .windows = {}, .ready = false};
    gtk::runningShell = &state;
    if (state.hooks.onStarting) {
        state.hooks.onStarting();
    }
    gtk::prepareEngineEnvironment();
    // Not unique: a second copy of the program opens a second window of its own.
    GtkApplication* application = gtk_application_new(config.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(gtk::activate), &state);
    const std::vector<guint> signalSources = gtk::quitOnSignals(application);
    // The launcher takes no options of its own; its arguments are meant for an update installer.
    const int status = g_application_run(G_APPLICATION(application), argc > 0 ? 1 : 0, argv);
    for (const guint source : signalSources) {
        g_source_remove(source);
    }
    state.windows.clear();
    gtk::runningShell = nullptr;
    g_object_unref(application);
    if (state.context != nullptr) {
        g_object_unref(state.context);
    }
    return status;
}

} // namespace launcher::shell
