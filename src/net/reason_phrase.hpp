// Reason phrases of HTTP status codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace launcher::net {

// Which names a status code gets. The two lists differ in three codes only.
enum class ReasonPhrases : std::uint8_t {
    // The IANA status code registry as RFC 9110 names it: 413 "Content Too Large", 422
    // "Unprocessable Content", and nothing for 418.
    Rfc9110,
    // The names in use before RFC 9110: 413 "Payload Too Large", 422 "Unprocessable Entity", and
    // 418 "I'm a teapot".
    BeforeRfc9110,
};

// The standard reason phrase of an HTTP status code, or nothing for a code without one.
std::optional<std::string_view> standardReasonPhrase(unsigned status, ReasonPhrases names);

// The standard reason phrase, or "<unknown status code>" for a code without one.
std::string_view reasonPhrase(unsigned status, ReasonPhrases names);

} // namespace launcher::net
