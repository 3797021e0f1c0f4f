// Standard Base64 (RFC 4648, "+/" alphabet) for byte payloads on the wire.
#pragma once

#include "bridge/answer.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace launcher::bridge {

std::string encodeBase64(const Bytes& bytes);

// Accepts text with or without "=" padding; anything else outside the alphabet fails.
std::optional<Bytes> decodeBase64(std::string_view text);

} // namespace launcher::bridge
