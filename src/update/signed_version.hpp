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

// The version named among the trusted comment's tab-separated fields (beside minisign's own
// `timestamp:` and `file:`): the field whose name, before a colon or a blank, is `version` in any
// letter case, read as `version:V` with blanks allowed around the colon and V. None when no field
// has that name; an error saying why when such a field has no colon, no version, or comes twice,
// since a binding the maker meant but misspelt must not silently bind nothing.
std::expected<std::optional<std::string>, std::string> signedVersion(std::string_view trustedComment);

// A comment that names a version must name the offered one (as versions, so "v1.0.2" is 1.0.2);
// a comment without the field binds nothing.
std::expected<void, UpdaterError> checkSignedVersion(std::string_view trustedComment,
                                                     std::string_view offeredVersion);

} // namespace launcher::update
