/*
 * Parses a Content-Length value strictly, so partly numeric text gives no length.
 */
#include "net/content_length.hpp"

#include <algorithm>
#include <charconv>

namespace launcher::net {

std::optional<std::uint64_t> parseContentLength(std::string_view value) {
    const bool visible =
        std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x21 && c <= 0x7e); });
    if (!visible) {
        return std::nullopt;
    }
    // Only one sign is dropped: "+5" gives 5, while "++5" fails the digit test.
    if (value.starts_with('+')) {
        value.remove_prefix(1);
    }
    if (value.empty() || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // Catches overflow: 18446744073709551616 is one past the 64-bit maximum.
    if (error != std::errc{} || end != value.data() + value.size()) {
        return std::nullopt;
    }
    return length;
}

} // namespace launcher::net
