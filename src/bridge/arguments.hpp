// A call's arguments: the members of its payload object, each read as one type, and the
// "invalid args" texts the page is answered with when one does not fit.
#pragma once

#include "bridge/answer.hpp"

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace launcher::bridge {

// "invalid args `KEY` for command `COMMAND`: REASON"
std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view reason);

// invalidArgsText with the reason "command COMMAND missing required key KEY".
std::string missingArgText(std::string_view key, std::string_view command);

// How the failures of one argument read. The page sees these texts, so each reader keeps the
// wording it has always had.
enum class Wording : std::uint8_t {
    // A typed JSON reader's: "command C missing required key K", "command C expected a value for
    // key K but the IPC call used a bytes payload", "invalid type: integer `5`, expected a string",
    // "invalid value: integer `70000`, expected u16".
    Typed,
    // Every failure, a value of the wrong type included, reads as the missing key.
    Missing,
    // A missing key reads as such; a value of the wrong type or out of range as "expected NAME".
    Expected,
    // Every failure, a missing key included, reads as "expected NAME".
    ExpectedOnly,
};

// One argument of one command.
struct ArgumentRule {
    std::string_view command; // as the texts name it: "connect", "fetch_send"
    std::string_view key;
    Wording wording = Wording::Typed;
    // What the texts call the type; empty: its own name ("a string", "a boolean", "u16", "a map").
    std::string_view typeName = {};
};

// Arguments taken as the JSON they are once their kind is checked, such as a nested object.
struct JsonMap {};
struct JsonSequence {};

namespace detail {

enum class Fault : std::uint8_t { Missing, BytesPayload, WrongType, OutOfRange };

// What a type accepts, its name in the texts, and its value.
template <typename T> struct ArgType;

template <> struct ArgType<std::string> {
    static constexpr std::string_view name = "a string";
    static bool isKind(const nlohmann::json& value) { return value.is_string(); }
    static bool inRange(const nlohmann::json& /*value*/) { return true; }
    static std::string take(const nlohmann::json& value) { return value.get<std::string>(); }
};

template <> struct ArgType<bool> {
    static constexpr std::string_view name = "a boolean";
    static bool isKind(const nlohmann::json& value) { return value.is_boolean(); }
    static bool inRange(const nlohmann::json& /*value*/) { return true; }
    static bool take(const nlohmann::json& value) { return value.get<bool>(); }
};

// An integer the type can hold; a float, even a whole one, is of the wrong type.
template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
struct ArgType<T> {
    static constexpr std::string_view name = sizeof(T) == 1   ? "u8"
                                             : sizeof(T) == 2 ? "u16"
                                             : sizeof(T) == 4 ? "u32"
                                                              : "u64";
    static bool isKind(const nlohmann::json& value) { return value.is_number_integer(); }
    static bool inRange(const nlohmann::json& value) {
        if (value.is_number_unsigned()) {
            return value.get<std::uint64_t>() <= std::numeric_limits<T>::max();
        }
        const auto number = value.get<std::int64_t>();
        return number >= 0 && static_cast<std::uint64_t>(number) <= std::numeric_limits<T>::max();
    }
    static T take(const nlohmann::json& value) { return value.get<T>(); }
};

template <> struct ArgType<JsonMap> {
    static constexpr std::string_view name = "a map";
    static bool isKind(const nlohmann::json& value) { return value.is_object(); }
    static bool inRange(const nlohmann::json& /*value*/) { return true; }
    static std::reference_wrapper<const nlohmann::json> take(const nlohmann::json& value) { return value; }
};

template <> struct ArgType<JsonSequence> {
    static constexpr std::string_view name = "a sequence";
    static bool isKind(const nlohmann::json& value) { return value.is_array(); }
    static bool inRange(const nlohmann::json& /*value*/) { return true; }
    static std::reference_wrapper<const nlohmann::json> take(const nlohmann::json& value) { return value; }
};

// The member `key` of the payload's object; a bytes payload or one that is no object has none.
std::expected<const nlohmann::json*, Fault> findMember(const Payload& payload, std::string_view key);

// The error text of `fault`; `value` is the member found, when there is one.
std::string faultText(const ArgumentRule& rule, std::string_view typeName, Fault fault,
                      const nlohmann::json* value);

} // namespace detail

// The value of an argument of type T: std::string, bool, an unsigned integer type, or JsonMap and
// JsonSequence (answered as the JSON they are).
template <typename T>
using ArgValue = decltype(detail::ArgType<T>::take(std::declval<const nlohmann::json&>()));

// Reads the required argument `rule.key` as a T; the error is its "invalid args" text.
template <typename T>
std::expected<ArgValue<T>, std::string> readArg(const Payload& payload, const ArgumentRule& rule) {
    using Type = detail::ArgType<T>;
    const std::string_view typeName = rule.typeName.empty() ? Type::name : rule.typeName;
    const auto member = detail::findMember(payload, rule.key);
    if (!member) {
        return std::unexpected(detail::faultText(rule, typeName, member.error(), nullptr));
    }
    const nlohmann::json& value = **member;
    if (!Type::isKind(value)) {
        return std::unexpected(detail::faultText(rule, typeName, detail::Fault::WrongType, &value));
    }
    if (!Type::inRange(value)) {
        return std::unexpected(detail::faultText(rule, typeName, detail::Fault::OutOfRange, &value));
    }
    return Type::take(value);
}

// Reads an optional argument: a missing key or a null value gives no value, anything else must be
// a T as for readArg.
template <typename T>
std::expected<std::optional<ArgValue<T>>, std::string> readOptionalArg(const Payload& payload,
                                                                       const ArgumentRule& rule) {
    if (const auto member = detail::findMember(payload, rule.key);
        (!member && member.error() == detail::Fault::Missing) || (member && (*member)->is_null())) {
        return std::nullopt;
    }
    return readArg<T>(payload, rule);
}

} // namespace launcher::bridge
