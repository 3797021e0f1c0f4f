// Raw bytes as they travel between the layers: request and response bodies, binary call payloads.
#pragma once

#include <cstdint>
#include <vector>

namespace launcher::encoding {

using Bytes = std::vector<std::uint8_t>;

} // namespace launcher::encoding
