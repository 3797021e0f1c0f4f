// The 32 × 32 RGBA window icon, embedded from icons/32x32.rgba at build time.
#pragma once

#include <cstdint>
#include <span>

namespace launcher {

std::span<const std::uint8_t> windowIconRgba();

} // namespace launcher
