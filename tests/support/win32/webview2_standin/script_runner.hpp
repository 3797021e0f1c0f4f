// The test's script (TARVEL_WEBVIEW2_STANDIN_SCRIPT): a JSON array of steps, played one after the
// other from the host's message loop once the host first navigates, each step posted like a real
// event. What each step does and logs:
//   {"request": URI, "method"?: "GET", "context"?: "Document"}
//       WebResourceRequested when a filter matches; then {"event": "response", "uri", "status",
//       "reason", "headers", "body" | "bodyBase64"} or {"event": "unanswered", "uri"}; without a
//       matching filter {"event": "unfiltered", "uri"}.
//   {"message": TEXT or any JSON value, "source"?: URI}
//       {"event": "message", "source", "json", "delivered"}, then WebMessageReceived (unless web
//       messages are off). "@CALL_KEY@" in the message becomes the host's call key.
//   {"navigation": URI, "frame"?: false, "userInitiated"?: false}
//       (Frame)NavigationStarting; then {"event": "navigation", "uri", "frame", "cancelled"}.
//   {"newWindow": URI, "userInitiated"?: true}
//       NewWindowRequested; then {"event": "newWindow", "uri", "handled", "newWindow"}.
//   {"processFailed": KIND}
//       {"event": "processFailed", "kind"}, then ProcessFailed; BrowserProcessExited closes the view.
//   {"busyUntilFile": PATH, "everyMs"?: 2000}
//       the page hangs until the file exists: ProcessFailed with RenderProcessUnresponsive at once
//       and every `everyMs` after, as the runtime repeats it, each logged as
//       {"event": "processFailed", "kind"}; then {"event": "responsive"} and the next step. No other
//       event comes meanwhile; a view that closes ends the step (and the script).
//   {"window": true}
//       {"event": "window", ...} (see window_report.hpp).
//   {"waitMs": N}
//       the next step after N milliseconds.
//   {"waitForFile": PATH}
//       the next step once the file exists (PATH as the host sees it, looked for every 50 ms); then
//       {"event": "fileFound", "path"}. A test holds the script there until it has seen what it
//       waits for.
// After the last step {"event": "scriptDone"}. A step that cannot be played logs
// {"event": "scriptError", "message", "step"} and the script goes on; a script that cannot be read
// logs {"event": "scriptError", "message"} and then scriptDone.
// The host's own replies are logged when it makes them: PostWebMessageAsString as
// {"event": "posted", "text"}, PostWebMessageAsJson as {"event": "postedJson", "json"}, and either as
// {"event": "postDropped", "text" | "json"} while web messages are off.
#pragma once

#include "support/win32/webview2_standin/webview2.hpp"

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace launcher::test::standin {

class WebView;

class ScriptRunner {
public:
    ScriptRunner(WebView& webView, std::wstring path) : m_webView(webView), m_path(std::move(path)) {}

    // Reads the script and posts its first step; without a script path, nothing.
    void start();

private:
    // Each step calls `done` once it is over, which posts the next one.
    void run(std::size_t index);
    void post(std::function<void()> task);
    void request(const nlohmann::json& step, std::function<void()> done);
    void message(const nlohmann::json& step);
    void navigation(const nlohmann::json& step);
    void newWindow(const nlohmann::json& step, std::function<void()> done);
    void processFailed(const nlohmann::json& step);
    void waitForFile(std::wstring path, std::function<void()> done);
    void busyUntilFile(std::wstring path, unsigned everyMs, std::function<void()> done);
    void raiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, const std::string& name);

    WebView& m_webView;
    std::wstring m_path;
    nlohmann::json m_steps = nlohmann::json::array();
};

} // namespace launcher::test::standin
