/*
 * Builds the one script text that is injected into a page. The embedded sources are viewed in
 * place as text; the invoke script is a template whose placeholders are filled per page, and the
 * drag and opener scripts follow it unchanged.
 */
#include "bridge/scripts.hpp"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <utility>

namespace launcher {
// Generated from scripts/*.js by cmake/embed_bytes.cmake.
std::span<const std::uint8_t> bridgeInvokeScriptBytes();
std::span<const std::uint8_t> bridgeDragScriptBytes();
std::span<const std::uint8_t> bridgeOpenerScriptBytes();
} // namespace launcher

namespace launcher::bridge {

namespace {

// Borrows the bytes without copying, so the view lasts as long as the storage behind `bytes`.
std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A JavaScript string literal; ASCII only, so no character can end the literal or the line.
std::string literal(std::string_view text) {
    // The dump includes the quotes, so a placeholder stands for a whole literal: the label a"b
    // becomes "a\"b". Invalid UTF-8 turns into the replacement character, where the default
    // handler would throw.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

// Replaces each placeholder in one pass, so that a filled-in value is never scanned again.
std::string fill(std::string_view text, std::span<const std::pair<std::string_view, std::string>> values) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        // The first placeholder in list order that matches at this position wins; if none does,
        // one byte is copied and the scan moves on.
        for (const auto& [placeholder, value] : values) {
            if (text.substr(i).starts_with(placeholder)) {
                out += value;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string_view invokeScriptTemplate() {
    return asText(bridgeInvokeScriptBytes());
}
std::string_view dragScript() {
    return asText(bridgeDragScriptBytes());
}
std::string_view openerScript() {
    return asText(bridgeOpenerScriptBytes());
}

std::string makeInjectedScript(std::string_view windowLabel, std::string_view webviewLabel, std::string_view callKey,
                               std::string_view postExpression) {
    // The labels and the key are data and go in quoted. The post expression is code and goes in as
    // it stands, so it must be a complete JavaScript expression.
    const std::array<std::pair<std::string_view, std::string>, 4> values = {{
        {"__TARVEL_WINDOW_LABEL__", literal(windowLabel)},
        {"__TARVEL_WEBVIEW_LABEL__", literal(webviewLabel)},
        {"__TARVEL_CALL_KEY__", literal(callKey)},
        {"__TARVEL_POST__", std::string(postExpression)},
    }};
    std::string script = fill(invokeScriptTemplate(), values);
    // The line breaks keep a closing line comment in one script from swallowing the start of the
    // next.
    script += '\n';
    script += dragScript();
    script += '\n';
    script += openerScript();
    return script;
}

} // namespace launcher::bridge
