// The wire format between the injected script and the host (see README.md).
#pragma once

#include "bridge/answer.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace launcher::bridge {

// {"cmd": NAME, "key": KEY, "payload": {"json": VALUE} | {"bytes": BASE64}}
struct Message {
    std::string cmd;
    std::string key;
    Payload payload;
};

// Deeper nesting is refused before parsing, so that nothing downstream recurses without bound.
inline constexpr std::size_t maxMessageDepth = 128;

// The reason on failure is for the host's own diagnostics.
std::expected<Message, std::string> parseMessage(std::string_view text);

// {"ok":true,"value":V} | {"ok":true,"bytes":BASE64} | {"ok":false,"error":E}. Invalid UTF-8 in
// strings is replaced rather than failing the answer.
std::string encodeReply(const Answer& answer);

// A fresh per-run call key: 256 bits from the system's random source, as 64 hex digits.
std::string generateCallKey();

// Compares in time that does not depend on where the texts differ.
bool keysMatch(std::string_view expected, std::string_view given);

} // namespace launcher::bridge
