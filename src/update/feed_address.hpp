// The address asked for one feed endpoint, with its placeholders filled in.
#pragma once

#include "update/updater_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace launcher::update {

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
