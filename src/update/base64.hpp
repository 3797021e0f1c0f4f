// Standard-alphabet Base64 (RFC 4648), with or without its "=" padding.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace launcher::update {

// The decoded bytes, or nothing when the text is not Base64 throughout.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace launcher::update
