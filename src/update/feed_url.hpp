// A lenient absolute-URL reader for feed and package addresses, which reads them as a browser reads
// a typed address. It lives here rather than on the HTTP client because the Windows build of the
// updater's core has no libcurl.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace launcher::update {

struct FeedUrl {
    std::string scheme; // lower case
    std::string host;   // lower case for hierarchical schemes; empty for others
    std::string text;   // the normalised address
};

// Reads an absolute URL the way browsers normalise it: surrounding blanks dropped, tabs and line
// breaks removed, scheme and host in lower case, an empty path of a web address made "/", and
// blanks, quotes, angle brackets, back-ticks and braces percent-encoded where they are not allowed
// to stand. The error is the reason the text is not a URL.
std::expected<FeedUrl, std::string> parseFeedUrl(std::string_view text);

} // namespace launcher::update
