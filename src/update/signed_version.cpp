#include "update/signed_version.hpp"

#include "encoding/text.hpp"
#include "update/version.hpp"

namespace launcher::update {
namespace {

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The field's version, none when the field is not the binding, or why it does not bind.
std::expected<std::optional<std::string>, std::string> versionField(std::string_view field) {
    const std::string_view text = trimBlanks(field);
    const std::string_view name = text.substr(0, text.find_first_of(": "));
    if (!encoding::equalsIgnoringAsciiCase(name, "version")) {
        return std::nullopt;
    }
    const std::string_view rest = trimBlanks(text.substr(name.size()));
    std::string quoted(1, '"'); // (appended, not concatenated: GCC 12 warns falsely of overlap there)
    quoted.append(field).push_back('"');
    if (!rest.starts_with(':')) {
        return std::unexpected("the signed version field " + quoted + " has no colon after its name");
    }
    const std::string_view version = trimBlanks(rest.substr(1));
    if (version.empty()) {
        return std::unexpected("the signed version field " + quoted + " names no version");
    }
    return std::string(version);
}

} // namespace

std::expected<std::optional<std::string>, std::string> signedVersion(std::string_view trustedComment) {
    std::optional<std::string> bound;
    while (true) {
        const std::size_t end = trustedComment.find('\t');
        auto version = versionField(trustedComment.substr(0, end));
        if (!version) {
            return version;
        }
        if (*version && bound) {
            return std::unexpected(std::string("the signed trusted comment has two version fields"));
        }
        if (*version) {
            bound = std::move(*version);
        }
        if (end == std::string_view::npos) {
            return bound;
        }
        trustedComment.remove_prefix(end + 1);
    }
}

std::expected<void, UpdaterError> checkSignedVersion(std::string_view trustedComment,
                                                     std::string_view offeredVersion) {
    const auto bound = signedVersion(trustedComment);
    if (!bound) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Minisign, bound.error()});
    }
    if (!*bound) {
        return {};
    }
    const std::string& signedAs = **bound;
    const auto signedVersion = parseReleaseVersion(signedAs);
    const auto offered = parseReleaseVersion(offeredVersion);
    if (signedVersion && offered &&
        compareVersions(*signedVersion, *offered) == std::strong_ordering::equal) {
        return {};
    }
    return std::unexpected(UpdaterError{UpdaterErrorKind::Minisign,
                                        "the package is signed as version " + signedAs +
                                            " but offered as version " + std::string(offeredVersion)});
}

} // namespace launcher::update
