// The version a release's signature vouches for. The feed's manifest is not signed, so a feed
// that is taken over could offer an old, validly signed package as a newer version; the trusted
// comment is signed, and a release that names its version there binds the two.
#pragma once

#include "update/updater_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::update {

// The value of the `version:` field among the trusted comment's tab-separated fields (as minisign
// writes `timestamp:` and `file:`); none when the comment has no such field.
std::optional<std::string> signedVersion(std::string_view trustedComment);

// A comment that names a version must name the offered one (as versions, so "v1.0.2" is 1.0.2);
// a comment without the field binds nothing.
std::expected<void, UpdaterError> checkSignedVersion(std::string_view trustedComment, std::string_view offeredVersion);

} // namespace launcher::update
