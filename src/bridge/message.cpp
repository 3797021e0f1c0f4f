/*
 * Translates between wire text and the Message and Answer types, and creates and compares call
 * keys. parseMessage works from the outside in, through a depth scan, the JSON parse, the outer
 * object and then the payload, and returns the first failure. It only extracts the key; comparing
 * it through keysMatch is left to the caller.
 */
#include "bridge/message.hpp"

#include "encoding/base64.hpp"

#include <array>
#include <random>

namespace launcher::bridge {

namespace {

// Nesting depth of JSON text, counted outside strings; stops early once `limit` is passed.
bool nestingWithin(std::string_view text, std::size_t limit) {
    // One pass over the raw text. Brackets inside strings do not count, and the escaped flag keeps
    // a quote after a backslash from ending the string, so the bracket in "a\"[" is ignored.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth test in the condition stops a stray closing bracket from wrapping the
            // unsigned counter; such text is left for the parser to refuse.
            --depth;
        }
    }
    return true;
}

// The result points into object and must not outlive it.
const nlohmann::json* stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &*found : nullptr;
}

} // namespace

std::expected<Message, std::string> parseMessage(std::string_view text) {
    if (!nestingWithin(text, maxMessageDepth)) {
        return std::unexpected("message nested too deeply");
    }
    // With exceptions off, a syntax error gives a discarded value, which has to be tested before
    // any other use.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        return std::unexpected("message is not JSON");
    }
    if (!root.is_object()) {
        return std::unexpected("message is not an object");
    }
    const nlohmann::json* cmd = stringMember(root, "cmd");
    const nlohmann::json* key = stringMember(root, "key");
    const auto payload = root.find("payload");
    if (cmd == nullptr || key == nullptr || payload == root.end() || !payload->is_object()) {
        return std::unexpected("message lacks cmd, key or payload");
    }

    Message message{.cmd = cmd->get<std::string>(), .key = key->get<std::string>(), .payload = {}};
    const auto json = payload->find("json");
    const auto bytes = payload->find("bytes");
    // Exactly one of the two keys must be present. {"json": null} is accepted because presence
    // counts, not the value, while having both keys or neither falls through to the error.
    if (json != payload->end() && bytes == payload->end()) {
        message.payload = std::move(*json);
    } else if (bytes != payload->end() && json == payload->end() && bytes->is_string()) {
        auto decoded = encoding::decodeBase64(bytes->get_ref<const std::string&>());
        if (!decoded) {
            return std::unexpected("payload bytes are not Base64");
        }
        message.payload = std::move(*decoded);
    } else {
        return std::unexpected("payload is neither json nor bytes");
    }
    return message;
}

std::string encodeReply(const Answer& answer) {
    nlohmann::json reply;
    switch (answer.kind()) {
    case Answer::Kind::Value:
        // A braced list of pairs that each begin with a string becomes a JSON object, not an
        // array.
        reply = {{"ok", true}, {"value", answer.json()}};
        break;
    case Answer::Kind::Binary:
        reply = {{"ok", true}, {"bytes", encoding::encodeBase64(answer.data())}};
        break;
    case Answer::Kind::Error:
        reply = {{"ok", false}, {"error", answer.json()}};
        break;
    }
    // The -1 asks for compact text on one line. With the default error handler, dump would throw
    // on invalid UTF-8.
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string generateCallKey() {
    std::random_device source;
    constexpr std::string_view digits = "0123456789abcdef";
    std::string key;
    for (int word = 0; word < 8; ++word) {
        // Each of the eight draws supplies 32 bits, written as eight digits from the lowest nibble
        // up: 0x1A2B3C4D becomes "d4c3b2a1".
        auto value = static_cast<std::uint32_t>(source());
        for (int nibble = 0; nibble < 8; ++nibble) {
            key += digits[value & 0xFU];
            value >>= 4U;
        }
    }
    return key;
}

bool keysMatch(std::string_view expected, std::string_view given) {
    // An empty expected key matches nothing, not even an empty given one. Equal lengths also keep
    // given[i] in range below.
    if (expected.size() != given.size() || expected.empty()) {
        return false;
    }
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Differing bits pile up over the whole length without an early exit, and volatile keeps
        // the compiler from adding one.
        difference = difference | static_cast<unsigned char>(expected[i] ^ given[i]);
    }
    return difference == 0;
}

} // namespace launcher::bridge
