// The desktop shell: windows with a web view, the asset origin, the page bridge and the event loop.
// One backend per folder (gtk/, win32/); the rest of the program sees only this interface.
#pragma once

#include "config/launcher_config.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher::shell {

// One answer of the asset origin.
struct AssetAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// What the page may ask a window to do.
class WindowControls {
public:
    virtual ~WindowControls() = default;
    virtual const std::string& label() const = 0;
    virtual void minimize() = 0;
    virtual void close() = 0;
    virtual void startDragging() = 0;
    virtual void toggleMaximize() = 0;
    virtual void setDecorations(bool decorated) = 0;
};

// A page call as it arrived from a window: the raw message, the window and the page's URL at that moment.
struct PageMessage {
    WindowControls& window;
    std::string pageUrl;
    std::string body;
};

using Reply = std::function<void(std::string reply)>;

struct ShellHooks {
    // Answers every request to the asset origin, on the main thread.
    std::function<AssetAnswer(std::string_view url)> serveAsset;
    // The script injected at document start into the top frame of each window's page.
    std::function<std::string(const WindowControls& window)> initScript;
    // Handles one page call; `reply` may be called later, on the main thread, at most once.
    std::function<void(PageMessage message, Reply reply)> onPageMessage;
    // Called once on the main thread, before the windows are made, once the shell has loaded what
    // it needs from the system for them (on Windows the WebView2 loader): work meant to overlap the
    // windows' making starts here, where the libraries it loads no longer hold the shell's up.
    std::function<void()> onStarting;
    // Called once, after the configured windows exist, when the event loop is ready.
    std::function<void()> onReady;
};

// The origin every page of the program is served from, without a trailing "/".
std::string_view assetOrigin();

// A JavaScript expression, evaluated once at document start, for the page side of the bridge: a
// function that sends a message's text to the host and resolves with the text of its reply.
std::string_view pagePostExpression();

// Origins a window may show: the asset origin, and in a development build the development server.
std::vector<std::string> allowedPageOrigins(const LauncherConfig& config);

// Opens `uri` with the desktop's default handler (the browser for https).
std::expected<void, std::string> openWithDefaultHandler(const std::string& uri);

// The open window with this label, or nothing. Main thread only.
WindowControls* findWindow(std::string_view label);

// Prefix of the DOM event the page sees for a host event: "tarvel:" followed by its name.
inline constexpr std::string_view pageEventPrefix = "tarvel:";

// Sends the host event `name` with the JSON value `detailJson` to the page of the window
// `windowLabel`, where a CustomEvent "tarvel:<name>" with that detail is dispatched on `window` (the
// injected script's `listen` subscribes to it). Only the top frame gets it, and only while it shows
// the program's own origin. Without the window the event is dropped; WebKitGTK, which runs the
// dispatch as a script of the document being loaded, drops it too when the page is elsewhere, while
// WebView2 keeps it for a document that has not loaded yet (PageEventQueue) and sends it once one
// on the program's own origin has. Main thread only; other threads go through
// runtime::postToMainThread.
void sendPageEvent(std::string_view windowLabel, std::string_view name, std::string_view detailJson);

// Runs the event loop until the last window has closed. Returns the process exit status.
int runShell(const LauncherConfig& config, ShellHooks hooks, int argc, char** argv);

} // namespace launcher::shell
