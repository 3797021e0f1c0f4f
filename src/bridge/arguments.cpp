#include "bridge/arguments.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace launcher::bridge {

namespace {

// Unexpected JSON values are described in the style of a typed JSON reader:
// "invalid type: integer `5`, expected a string", "invalid value: integer `70000`, expected u16".

// Shortest text that reads back as the same number, never in exponent form, with a decimal
// point: 5.0, 22005.5.
std::string formatFloat(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char buffer[400];
    auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
    if (result.ec != std::errc{}) {
        result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    }
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

// A quoted string with the escapes of a debug print.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escape[12];
                (void)std::snprintf(escape, sizeof escape, "\\u{%x}",
                                    static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// "integer `5`", "floating point `22005.5`", "string \"x\"", "boolean `true`", "null",
// "sequence", "map".
std::string describeJsonValue(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + formatFloat(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
        return "string " + quote(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    case nlohmann::json::value_t::binary:
        return "byte array";
    case nlohmann::json::value_t::discarded:
        break;
    }
    return "unit value";
}

std::string invalidTypeReason(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describeJsonValue(value) + ", expected " + std::string(expected);
}

std::string invalidValueReason(const nlohmann::json& value, std::string_view expected) {
    return "invalid value: " + describeJsonValue(value) + ", expected " + std::string(expected);
}

} // namespace

std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

std::string missingArgText(std::string_view key, std::string_view command) {
    return invalidArgsText(key, command,
                           "command " + std::string(command) + " missing required key " + std::string(key));
}

namespace detail {

// The pointer leads into `payload`, so it is valid only while the payload lives unchanged. A bytes
// payload has its own fault because readOptionalArg accepts a missing key as no value but not
// bytes.
std::expected<const nlohmann::json*, Fault> findMember(const Payload& payload, std::string_view key) {
    const auto* object = std::get_if<nlohmann::json>(&payload);
    if (object == nullptr) {
        return std::unexpected(Fault::BytesPayload);
    }
    if (!object->is_object()) {
        return std::unexpected(Fault::Missing);
    }
    const auto found = object->find(key);
    if (found == object->end()) {
        return std::unexpected(Fault::Missing);
    }
    return &*found;
}

// `value` may be null only for Missing and BytesPayload; the typed texts for the other two faults
// dereference it.
std::string faultText(const ArgumentRule& rule, std::string_view typeName, Fault fault,
                      const nlohmann::json* value) {
    const auto expected = [&] {
        return invalidArgsText(rule.key, rule.command, "expected " + std::string(typeName));
    };
    const bool absent = fault == Fault::Missing || fault == Fault::BytesPayload;
    // Only Typed goes on to the second switch. For 70000 read as u16, Expected answers "expected
    // u16" here, while Typed reaches the OutOfRange case below.
    switch (rule.wording) {
    case Wording::Typed:
        break;
    case Wording::Missing:
        return missingArgText(rule.key, rule.command);
    case Wording::Expected:
        return absent ? missingArgText(rule.key, rule.command) : expected();
    case Wording::ExpectedOnly:
        return expected();
    }
    switch (fault) {
    case Fault::Missing:
        break;
    case Fault::BytesPayload:
        return invalidArgsText(rule.key, rule.command,
                               "command " + std::string(rule.command) + " expected a value for key " +
                                   std::string(rule.key) + " but the IPC call used a bytes payload");
    case Fault::WrongType:
        return invalidArgsText(rule.key, rule.command, invalidTypeReason(*value, typeName));
    case Fault::OutOfRange:
        return invalidArgsText(rule.key, rule.command, invalidValueReason(*value, typeName));
    }
    return missingArgText(rule.key, rule.command);
}

} // namespace detail

} // namespace launcher::bridge
