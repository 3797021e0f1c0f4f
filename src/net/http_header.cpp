/*
 * Checks, trims, finds and parses HTTP header text without keeping any state. The views that
 * trimHeaderValue and findHeader return point into the caller's text, so they hold only while that
 * text or list lives unchanged. Trimming comes before validation, which refuses outer blanks
 * instead of removing them.
 */
#include "net/http_header.hpp"

#include "encoding/text.hpp"

#include <algorithm>
#include <charconv>

namespace launcher::net {
namespace {

bool isTokenChar(char c) {
    if (encoding::isAsciiDigit(c) || encoding::isAsciiLetter(c)) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool isToken(std::string_view text) {
    // The empty check is needed because all_of is true for an empty range.
    return !text.empty() && std::ranges::all_of(text, isTokenChar);
}

bool isValidHeaderValue(std::string_view value) {
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()))) {
        return false;
    }
    return std::ranges::none_of(value, [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

std::string_view trimHeaderValue(std::string_view value) {
    while (!value.empty() && isBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && isBlank(value.back())) {
        value.remove_suffix(1);
    }
    return value;
}

std::optional<std::string_view> findHeader(const HeaderList& headers, std::string_view name) {
    const auto found = std::ranges::find_if(headers, [name](const Header& header) {
        return encoding::equalsIgnoringAsciiCase(header.first, name);
    });
    if (found == headers.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::uint64_t> parseContentLength(std::string_view value) {
    const bool visible =
        std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x21 && c <= 0x7e); });
    if (!visible) {
        return std::nullopt;
    }
    // from_chars accepts no plus sign, so one is taken off here: "+42" gives 42, while "++42"
    // fails the digit check below.
    if (value.starts_with('+')) {
        value.remove_prefix(1);
    }
    if (value.empty() || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // from_chars reports overflow as an error: 18446744073709551615 is read, and one more gives no
    // length.
    if (error != std::errc{} || end != value.data() + value.size()) {
        return std::nullopt;
    }
    return length;
}

} // namespace launcher::net
