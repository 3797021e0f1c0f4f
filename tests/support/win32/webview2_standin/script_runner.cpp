/*
 * Plays a JSON list of steps against the web view, raising the events a page would cause and
 * logging what the host made of them. start() reads the list and posts step 0; run() picks the
 * action by the key it finds in the step. Each action ends in `done`, which posts the next index,
 * so one step is in play at a time. Steps that wait for the host, a timer or a file keep `done`
 * and call it later. The steps run as tasks of the dispatcher and hold a reference to the web
 * view, which owns the runner's lifetime.
 */
#include "support/win32/webview2_standin/script_runner.hpp"

#include "encoding/text.hpp"
#include "support/win32/webview2_standin/enum_names.hpp"
#include "support/win32/webview2_standin/navigation_starting_args.hpp"
#include "support/win32/webview2_standin/new_window_requested_args.hpp"
#include "support/win32/webview2_standin/process_failed_args.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/text.hpp"
#include "support/win32/webview2_standin/web_message_received_args.hpp"
#include "support/win32/webview2_standin/web_resource_requested_args.hpp"
#include "support/win32/webview2_standin/web_resource_response.hpp"
#include "support/win32/webview2_standin/web_view.hpp"
#include "support/win32/webview2_standin/window_report.hpp"

#include <stdexcept>

namespace launcher::test::standin {
namespace {

std::string readWholeFile(const std::wstring& path) {
    // Sharing for writing lets the script be read while another process still has it open for
    // writing.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open the script");
    }
    std::string bytes;
    char buffer[8192];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

// The default is the caller's: false for a navigation, true for a new window.
UserInitiated userInitiatedOf(const nlohmann::json& step, bool byDefault) {
    return step.value("userInitiated", byDefault) ? UserInitiated::Yes : UserInitiated::No;
}

} // namespace

void ScriptRunner::start() {
    if (m_path.empty()) {
        return;
    }
    try {
        m_steps = nlohmann::json::parse(readWholeFile(m_path));
        if (!m_steps.is_array()) {
            throw std::runtime_error("the script is not a JSON array");
        }
    } catch (const std::exception& error) {
        // The log still ends with scriptDone, so a test waiting for it sees the error.
        logEvent("scriptError", {{"message", error.what()}});
        // With no steps, run(0) finds index 0 equal to the size 0 and goes straight to
        // "scriptDone".
        m_steps = nlohmann::json::array();
    }
    post([this] { run(0); });
}

void ScriptRunner::post(std::function<void()> task) {
    // The web view (and so this runner) lives while a step of it waits in the message queue.
    StandIn::instance().dispatcher().post(
        [webView = ComPointer<WebView>::share(&m_webView), task = std::move(task)] { task(); });
}

// With three steps the indices 0, 1 and 2 are played, and run(3) logs "scriptDone".
void ScriptRunner::run(std::size_t index) {
    if (index == m_steps.size()) {
        logEvent("scriptDone");
        return;
    }
    // The reference holds through the step because m_steps is set in start() and not touched here.
    const nlohmann::json& step = m_steps[index];
    // A deferred step may end after the host let go of the web view; `done` keeps it until then.
    const auto done = [this, index, webView = ComPointer<WebView>::share(&m_webView)] {
        // Posted, not called: the host's other messages get their turn between two steps, and a
        // long script does not deepen the stack.
        post([this, index] { run(index + 1); });
    };
    try {
        // The first key that matches wins, so a step with both "request" and "message" plays as a
        // request. Actions that are over when they return get done() here; the others are handed
        // it and must call it once. A step that is not an object contains no key and ends as
        // "unknown step".
        if (step.contains("request")) {
            request(step, done);
        } else if (step.contains("message")) {
            message(step);
            done();
        } else if (step.contains("navigation")) {
            navigation(step);
            done();
        } else if (step.contains("newWindow")) {
            newWindow(step, done);
        } else if (step.contains("processFailed")) {
            processFailed(step);
            done();
        } else if (step.contains("window")) {
            // GA_ROOT climbs from the host's parent window to its top-level window, which is the
            // one described.
            logEvent("window", describeWindow(GetAncestor(m_webView.parentWindow(), GA_ROOT)));
            done();
        } else if (step.contains("waitMs")) {
            StandIn::instance().dispatcher().after(step.at("waitMs").get<unsigned>(), done);
        } else if (step.contains("busyUntilFile")) {
            busyUntilFile(wide(step.at("busyUntilFile").get<std::string>()), step.value("everyMs", 2000u),
                          done);
        } else if (step.contains("waitForFile")) {
            waitForFile(wide(step.at("waitForFile").get<std::string>()), done);
        } else {
            throw std::runtime_error("unknown step");
        }
    } catch (const std::exception& error) {
        logEvent("scriptError", {{"message", error.what()}, {"step", step}});
        // Moves the script on, so that a step that failed does not keep the later ones from being
        // played.
        done();
    }
}

void ScriptRunner::request(const nlohmann::json& step, std::function<void()> done) {
    const std::wstring uri = wide(step.at("request").get<std::string>());
    const std::wstring method = wide(step.value("method", "GET"));
    const auto context = resourceContextFromName(step.value("context", "Document"));
    if (!context) {
        throw std::runtime_error("unknown resource context");
    }
    // The event is raised for filtered requests only, so a host that forgot its filter shows up as
    // "unfiltered" and not as "unanswered".
    if (!m_webView.hasFilterFor(uri, *context)) {
        logEvent("unfiltered", {{"uri", utf8(uri)}});
        done();
        return;
    }
    auto args = ComPointer<WebResourceRequestedEventArgs>::adopt(
        new WebResourceRequestedEventArgs(uri, method, *context));
    m_webView.events().webResourceRequested.raise(&m_webView, args.get());
    // The gate may run this later than the raise, when the host has deferred its answer. The
    // callback therefore holds its own reference to args, and with it the response.
    args->gate().handlersReturned([args, uri, done] {
        WebResourceResponse* response = WebResourceResponse::from(args->response());
        if (response == nullptr) {
            logEvent("unanswered", {{"uri", utf8(uri)}});
        } else {
            nlohmann::json fields = {{"uri", utf8(uri)}};
            fields.update(response->describe());
            logEvent("response", fields);
        }
        done();
    });
}

void ScriptRunner::message(const nlohmann::json& step) {
    const nlohmann::json& posted = step.at("message");
    const std::string source =
        step.contains("source") ? step.at("source").get<std::string>() : utf8(m_webView.source());
    // The key stands in the page's own text, so it is put into the message as it was posted.
    std::string json = posted.dump();
    // Stays empty unless a string was posted: "hi" gives the text hi and the JSON "hi" with its
    // quotes, while {"a":1} gives JSON alone.
    std::optional<std::string> text;
    if (posted.is_string()) {
        text = posted.get<std::string>();
    }
    // Searching the JSON covers both kinds of message, as the placeholder has no character that
    // JSON escapes.
    if (json.find("@CALL_KEY@") != std::string::npos) {
        const auto key = m_webView.callKey();
        if (!key) {
            // The step goes on after this: a missing key is reported, but the message is still
            // played.
            logEvent("scriptError",
                     {{"message", "no call key in the document-created scripts"}, {"step", step}});
        }
        const std::string keyText = key ? utf8(*key) : std::string();
        // For a string the key is put into the text and the JSON is made anew from it, so both
        // stay in step and the key is escaped.
        if (text) {
            encoding::replaceAll(*text, "@CALL_KEY@", keyText);
            json = nlohmann::json(*text).dump();
        } else {
            // Here the key goes into finished JSON, so it must hold no quote or backslash.
            encoding::replaceAll(json, "@CALL_KEY@", keyText);
        }
    }
    const bool delivered = m_webView.settings().isWebMessageEnabled();
    // Logged before the event is raised, so the host's replies come after it in the log.
    logEvent("message", {{"source", source}, {"json", json}, {"delivered", delivered}});
    if (!delivered) {
        return;
    }
    auto args = ComPointer<WebMessageReceivedEventArgs>::adopt(new WebMessageReceivedEventArgs(
        wide(source), wide(json), text ? std::optional(wide(*text)) : std::nullopt));
    m_webView.events().webMessageReceived.raise(&m_webView, args.get());
}

void ScriptRunner::navigation(const nlohmann::json& step) {
    const std::wstring uri = wide(step.at("navigation").get<std::string>());
    const bool frame = step.value("frame", false);
    // Frame navigations take an id from the same sequence as top-level ones.
    auto args = ComPointer<NavigationStartingEventArgs>::adopt(
        new NavigationStartingEventArgs(uri, userInitiatedOf(step, false), m_webView.nextNavigationId()));
    auto& handlers =
        frame ? m_webView.events().frameNavigationStarting : m_webView.events().navigationStarting;
    handlers.raise(&m_webView, args.get());
    // A top-level navigation that goes ahead becomes the web view's source.
    if (!frame && !args->cancelled()) {
        m_webView.setSource(uri);
    }
    // Logged after the handlers have run, since whether they cancelled is known only then.
    logEvent("navigation", {{"uri", utf8(uri)}, {"frame", frame}, {"cancelled", args->cancelled()}});
}

void ScriptRunner::newWindow(const nlohmann::json& step, std::function<void()> done) {
    const std::wstring uri = wide(step.at("newWindow").get<std::string>());
    auto args = ComPointer<NewWindowRequestedEventArgs>::adopt(
        new NewWindowRequestedEventArgs(uri, userInitiatedOf(step, true)));
    m_webView.events().newWindowRequested.raise(&m_webView, args.get());
    // As in request(), the callback holds args, because a deferring host sets its answer after the
    // raise has returned.
    args->gate().handlersReturned([args, uri, done] {
        logEvent("newWindow",
                 {{"uri", utf8(uri)}, {"handled", args->handled()}, {"newWindow", args->hasNewWindow()}});
        done();
    });
}

void ScriptRunner::waitForFile(std::wstring path, std::function<void()> done) {
    // Looked for before any wait, so a file that is already there ends the step at once.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        logEvent("fileFound", {{"path", utf8(path)}});
        done();
        return;
    }
    // `this` is captured bare; the reference inside `done` keeps the web view, and so the runner,
    // alive between looks.
    StandIn::instance().dispatcher().after(
        50, [this, path = std::move(path), done = std::move(done)] { waitForFile(path, done); });
}

void ScriptRunner::processFailed(const nlohmann::json& step) {
    const std::string name = step.at("processFailed").get<std::string>();
    const auto kind = processFailedKindFromName(name);
    if (!kind) {
        throw std::runtime_error("unknown process failure kind");
    }
    // Raised before the view is closed, so the handlers still meet an open one.
    raiseProcessFailed(*kind, name);
    // Without its browser process the web view is closed.
    if (*kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        m_webView.close();
    }
}

void ScriptRunner::raiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, const std::string& name) {
    logEvent("processFailed", {{"kind", name}});
    auto args = ComPointer<ProcessFailedEventArgs>::adopt(new ProcessFailedEventArgs(kind));
    m_webView.events().processFailed.raise(&m_webView, args.get());
}

// The file is looked for only once per round. With everyMs 2000 and a file that appears after 2500
// ms, failures are raised at 0 and 2000 ms and "responsive" comes at about 4000 ms.
void ScriptRunner::busyUntilFile(std::wstring path, unsigned everyMs, std::function<void()> done) {
    if (m_webView.isClosed()) {
        // Leaving without done() breaks the chain: no later step is posted, and no "scriptDone"
        // either.
        return;
    }
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        logEvent("responsive");
        done();
        return;
    }
    raiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                       "RenderProcessUnresponsive");
    // If a handler closed the view during the raise, the next round finds out and stops.
    StandIn::instance().dispatcher().after(
        everyMs, [this, path = std::move(path), everyMs, done = std::move(done),
                  webView = ComPointer<WebView>::share(&m_webView)] { busyUntilFile(path, everyMs, done); });
}

} // namespace launcher::test::standin
