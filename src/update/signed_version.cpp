/*
 * Scans a signed comment for the first field that names a version, then parses that text and the
 * offered version and compares them as versions, not as strings.
 */
#include "update/signed_version.hpp"

#include "update/version.hpp"

namespace launcher::update {

std::optional<std::string> signedVersion(std::string_view trustedComment) {
    constexpr std::string_view name = "version:";
    while (!trustedComment.empty()) {
        const std::size_t end = trustedComment.find('\t');
        const std::string_view field = trustedComment.substr(0, end);
        if (field.starts_with(name)) {
            return std::string(field.substr(name.size()));
        }
        if (end == std::string_view::npos) {
            break;
        }
        // Here `end` is a real tab position, so `end + 1` is within the view: "a\tversion:2.0.0"
        // leaves "version:2.0.0" for the second pass, and a trailing tab leaves an empty view.
        trustedComment.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::expected<void, UpdaterError> checkSignedVersion(std::string_view trustedComment, std::string_view offeredVersion) {
    const auto bound = signedVersion(trustedComment);
    if (!bound) {
        return {};
    }
    const auto signedAs = parseReleaseVersion(*bound);
    const auto offered = parseReleaseVersion(offeredVersion);
    // Text that does not parse on either side counts as a mismatch, even when both strings are
    // identical.
    if (signedAs && offered && compareVersions(*signedAs, *offered) == std::strong_ordering::equal) {
        return {};
    }
    return std::unexpected(UpdaterError{UpdaterErrorKind::Minisign,
                                        "the package is signed as version " + *bound + " but offered as version " +
                                            std::string(offeredVersion)});
}

} // namespace launcher::update
