// Standard Base64 (RFC 4648, "+/" alphabet).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::encoding {

// Padded with "=".
std::string encodeBase64(std::span<const std::uint8_t> bytes);

// Accepts text with or without its "=" padding; any other character outside the alphabet, or a
// length no encoding has, fails.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace launcher::encoding
