/*
 * Turns a connect payload into an address and an optional port, or into an error sentence that
 * names the offending key. Checks run in a fixed order, payload kind, then ip, then port, and the
 * first failure ends the decoding. Reasons about JSON types and values are worded by the
 * json_reason helpers and wrapped by invalidArgsText.
 */
#include "bridge/connect_args.hpp"

#include "bridge/json_reason.hpp"

namespace launcher::bridge {

namespace {

constexpr std::string_view command = "connect";

std::unexpected<std::string> argError(std::string_view key, const std::string& reason) {
    return std::unexpected(invalidArgsText(key, command, reason));
}

// A value for `key` from an object payload; no value when the key is missing or the payload is not
// an object.
const nlohmann::json* member(const nlohmann::json& args, const char* key) {
    if (!args.is_object()) {
        return nullptr;
    }
    const auto found = args.find(key);
    return found == args.end() ? nullptr : &*found;
}

} // namespace

std::string invalidArgsText(std::string_view key, std::string_view commandName, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(commandName) +
           "`: " + std::string(reason);
}

std::expected<ConnectArgs, std::string> decodeConnectArgs(const Payload& payload) {
    // Must come before the std::get below, which throws when the variant holds the other
    // alternative.
    if (std::holds_alternative<Bytes>(payload)) {
        return argError("ip",
                        "command connect expected a value for key ip but the IPC call used a bytes payload");
    }
    const nlohmann::json& args = std::get<nlohmann::json>(payload);

    ConnectArgs result;
    const nlohmann::json* ip = member(args, "ip");
    // A payload that is not an object, such as [1], also ends here as a missing ip.
    if (ip == nullptr) {
        return argError("ip", "command connect missing required key ip");
    }
    if (!ip->is_string()) {
        return argError("ip", invalidTypeReason(*ip, "a string"));
    }
    result.ip = ip->get<std::string>();

    const nlohmann::json* port = member(args, "port");
    if (port == nullptr || port->is_null()) {
        return result;
    }
    // Parsed integers without a minus sign are stored as unsigned and negative ones as signed, so
    // 80 lands here and -1 fails in the next branch. A float such as 80.0 is neither and is
    // refused by type. The range test must precede the cast, since 65536 would wrap to 0.
    if (port->is_number_unsigned()) {
        const auto value = port->get<std::uint64_t>();
        if (value > 65535) {
            return argError("port", invalidValueReason(*port, "u16"));
        }
        result.port = static_cast<std::uint16_t>(value);
    } else if (port->is_number_integer()) {
        const auto value = port->get<std::int64_t>();
        if (value < 0 || value > 65535) {
            return argError("port", invalidValueReason(*port, "u16"));
        }
        result.port = static_cast<std::uint16_t>(value);
    } else {
        return argError("port", invalidTypeReason(*port, "u16"));
    }
    return result;
}

} // namespace launcher::bridge
