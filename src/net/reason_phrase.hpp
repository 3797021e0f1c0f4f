#pragma once

#include <optional>
#include <string_view>

namespace launcher::net {

// The standard reason phrase of an HTTP status code (the IANA status code registry), or nothing
// for a code without one.
std::optional<std::string_view> standardReasonPhrase(unsigned status);

// The standard reason phrase, or "<unknown status code>" for a code without one.
std::string_view reasonPhrase(unsigned status);

} // namespace launcher::net
