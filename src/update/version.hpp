// Semantic Versioning 2.0.0 values and their precedence, extended so that build metadata decides
// last: a feed that only bumps the build (1.0.1+2 over 1.0.1+1) still counts as an update.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;
    std::vector<std::string> build;

    // Canonical text: major.minor.patch[-pre][+build].
    std::string toString() const;
};

// Strict Semantic Versioning 2.0.0 syntax; the error is a sentence naming the fault.
std::expected<Version, std::string> parseVersion(std::string_view text);

// As the feed writes versions: every leading "v" is dropped first, so v1.2.0 is 1.2.0.
std::expected<Version, std::string> parseReleaseVersion(std::string_view text);

// Precedence: numbers, then pre-release (none is highest), then build metadata (none is lowest),
// identifiers compared numerically when both are digits, else in ASCII order, digits lower.
std::strong_ordering compareVersions(const Version& a, const Version& b);

inline bool isNewer(const Version& release, const Version& current) {
    return compareVersions(release, current) == std::strong_ordering::greater;
}

} // namespace launcher::update
