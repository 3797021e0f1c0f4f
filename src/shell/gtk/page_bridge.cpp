/*
 * Carries text both ways between a page and the host. connectPageBridge adds the start script and
 * registers the message handler, and has to run before the page loads. A message then reaches
 * onMessage, which hands its text and the page's URL to the onPageMessage hook, along with a
 * callback that answers the page at once or later. In the other direction, dispatchPageEvent
 * checks the page's origin and runs a script that raises a DOM event.
 */
#include "shell/gtk/page_bridge.hpp"

#include "shell/page_origins.hpp"

#include <jsc/jsc.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace launcher::shell::gtk {

namespace {

// Holds references only: the window and the hooks must outlive the signal connection.
struct BridgeBinding {
    MainWindow& window;
    const ShellHooks& hooks;
};

// Answers one script message exactly once, then lets go of WebKit's reply object.
class PendingReply {
public:
    // Takes references of its own, since the reply may be sent after onMessage has returned and
    // WebKit has let go of its arguments.
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(JSC_CONTEXT(g_object_ref(context))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        webkit_script_message_reply_unref(m_reply);
        g_object_unref(m_context);
    }

    void send(const std::string& text) {
        JSCValue* value = jsc_value_new_string(m_context, text.c_str());
        webkit_script_message_reply_return_value(m_reply, value);
        g_object_unref(value);
    }

private:
    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context;
};

gboolean onMessage(WebKitUserContentManager* /*manager*/, JSCValue* value, WebKitScriptMessageReply* reply,
                   gpointer data) {
    auto& binding = *static_cast<BridgeBinding*>(data);
    // Stays empty for a message that is not a string; the hook is called all the same.
    std::string body;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        body = text;
        g_free(text);
    }
    const gchar* uri = webkit_web_view_get_uri(binding.window.view());
    // Shared, because std::function needs a copyable callable and PendingReply is not copyable.
    // The last copy to go releases the reply.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    binding.hooks.onPageMessage(PageMessage{binding.window, uri != nullptr ? uri : "", std::move(body)},
                                [pending](std::string text) { pending->send(text); });
    return TRUE;
}

// ASCII-only JSON, so that no character of a value can end the script's string or line.
std::string asciiJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

} // namespace

void dispatchPageEvent(MainWindow& window, std::string_view name, std::string_view detailJson,
                       const std::vector<std::string>& origins) {
    const gchar* uri = webkit_web_view_get_uri(window.view());
    if (uri == nullptr || !isOnAllowedOrigin(uri, origins)) {
        return;
    }
    // Parsing the detail and writing it anew lets only one complete JSON value into the script.
    // The false turns bad input into a discarded value, not an exception.
    const nlohmann::json detail = nlohmann::json::parse(detailJson, nullptr, false);
    if (detail.is_discarded()) {
        return;
    }
    const std::string type = std::string(pageEventPrefix) + std::string(name);
    // Name "done" with detail {"n":1} gives window.dispatchEvent(new CustomEvent("tarvel:done", {
    // detail: {"n":1} })); undefined; where the last word replaces dispatchEvent's boolean as the
    // script's result.
    const std::string script = "window.dispatchEvent(new CustomEvent(" + asciiJson(type) +
                               ", { detail: " + asciiJson(detail) + " })); undefined;";
    // The main frame, in the page's own script world: where the injected script listens.
    webkit_web_view_evaluate_javascript(window.view(), script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void connectPageBridge(MainWindow& window, const ShellHooks& hooks,
                       const std::vector<std::string>& /*origins*/) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view());
    if (hooks.initScript) {
        // Top frame only; the navigation guard keeps that frame on the program's own origins.
        WebKitUserScript* script =
            webkit_user_script_new(hooks.initScript(window).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    if (!hooks.onPageMessage) {
        return;
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridgeHandlerName,
                                                                           nullptr);
    const std::string signal = std::string("script-message-with-reply-received::") + bridgeHandlerName;
    g_signal_connect_data(
        content, signal.c_str(), G_CALLBACK(onMessage), new BridgeBinding{window, hooks},
        [](gpointer data, GClosure*) { delete static_cast<BridgeBinding*>(data); }, GConnectFlags{});
}

} // namespace launcher::shell::gtk
