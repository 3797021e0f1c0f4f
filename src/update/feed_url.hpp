// Feed and package addresses: a lenient absolute-URL reader, which reads them as a browser reads a
// typed address (the settings and feeds are typed by people; net/curl_url.hpp is libcurl's own
// reading, for the client), and the address asked for one feed endpoint, with its placeholders
// filled in.
#pragma once

#include "update/updater_error.hpp"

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

struct FeedValues {
    std::string currentVersion; // Semantic Versioning text
    std::string target;         // the target override, else the OS name
    std::string arch;
    std::string bundleType;
};

// Replaces "{{current_version}}" (the version with control characters, "+" and every non-ASCII byte
// percent-encoded), "{{target}}", "{{arch}}" and "{{bundle_type}}", first in their
// percent-encoded form (as they stand in a normalised path) and then as typed (in a query). A
// result that is no longer a URL is a URL error.
std::expected<std::string, UpdaterError> buildFeedAddress(std::string_view endpoint,
                                                          const FeedValues& values);

} // namespace launcher::update
