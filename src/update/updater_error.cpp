/*
 * Builds the updater's errors and turns them into report text. The factories pair a fixed message
 * with a kind, so callers need not repeat the wording. kindName maps a kind to its name, and
 * debugString joins that name with the escaped message. Nothing here keeps state, so the functions
 * can be called in any order and from any thread.
 */
#include "update/updater_error.hpp"

namespace launcher::update {

UpdaterError UpdaterError::noEndpoints() {
    return {UpdaterErrorKind::NoEndpoints, "Updater does not have any endpoints set."};
}

UpdaterError UpdaterError::noExtractPath() {
    return {UpdaterErrorKind::NoExtractPath, "Failed to determine updater package extract path."};
}

UpdaterError UpdaterError::insecureEndpoint() {
    return {UpdaterErrorKind::InsecureEndpoint,
            "The configured updater endpoint must use a secure protocol like `https`."};
}

UpdaterError UpdaterError::noRelease() {
    return {UpdaterErrorKind::NoRelease, "Could not fetch a valid release JSON from the remote"};
}

// Shares the Manifest kind with signatureNotSet, so only the message tells which field was absent.
UpdaterError UpdaterError::urlNotSet() {
    return {UpdaterErrorKind::Manifest, "the `url` field was not set on the updater response"};
}

UpdaterError UpdaterError::signatureNotSet() {
    return {UpdaterErrorKind::Manifest, "the `signature` field was not set on the updater response"};
}

// This and the next three factories share the Minisign kind. A caller that branches on the kind
// can't tell a malformed signature from a wrong key; only the text differs.
UpdaterError UpdaterError::invalidEncoding() {
    return {UpdaterErrorKind::Minisign, "Invalid encoding in minisign data"};
}

UpdaterError UpdaterError::unsupportedAlgorithm() {
    return {UpdaterErrorKind::Minisign, "This signature algorithm is not supported by this implementation"};
}

UpdaterError UpdaterError::differentKey() {
    return {UpdaterErrorKind::Minisign,
            "The signature was created with a different key than the one provided"};
}

UpdaterError UpdaterError::verificationFailed() {
    return {UpdaterErrorKind::Minisign, "The signature verification failed"};
}

UpdaterError UpdaterError::invalidFormat() {
    return {UpdaterErrorKind::InvalidFormat, "invalid updater binary format"};
}

UpdaterError UpdaterError::binaryNotFound() {
    return {UpdaterErrorKind::BinaryNotFound, "binary for the current target not found in the archive"};
}

// The views point at string literals, so they stay valid for the whole run. The switch has no
// default, which lets a compiler with switch warnings on point out a new enumerator that lacks a
// case here.
std::string_view kindName(UpdaterErrorKind kind) {
    switch (kind) {
    case UpdaterErrorKind::NoEndpoints:
        return "NoEndpoints";
    case UpdaterErrorKind::NoExtractPath:
        return "NoExtractPath";
    case UpdaterErrorKind::InsecureEndpoint:
        return "InsecureEndpoint";
    case UpdaterErrorKind::Settings:
        return "Settings";
    case UpdaterErrorKind::Url:
        return "Url";
    case UpdaterErrorKind::Http:
        return "Http";
    case UpdaterErrorKind::Manifest:
        return "Manifest";
    case UpdaterErrorKind::NoRelease:
        return "NoRelease";
    case UpdaterErrorKind::PlatformMissing:
        return "PlatformMissing";
    case UpdaterErrorKind::DownloadStatus:
        return "DownloadStatus";
    case UpdaterErrorKind::Base64:
        return "Base64";
    case UpdaterErrorKind::SignatureText:
        return "SignatureText";
    case UpdaterErrorKind::Minisign:
        return "Minisign";
    case UpdaterErrorKind::InvalidFormat:
        return "InvalidFormat";
    case UpdaterErrorKind::BinaryNotFound:
        return "BinaryNotFound";
    case UpdaterErrorKind::Archive:
        return "Archive";
    case UpdaterErrorKind::Io:
        return "Io";
    case UpdaterErrorKind::InstallerStart:
        return "InstallerStart";
    }
    // Reached only when the value matches no enumerator, for example after a cast from an integer.
    return "Unknown";
}

// Quotes and backslashes in the message get a backslash in front, so the closing quote stays
// unambiguous: a message of bad "x" under the kind Io becomes Io("bad \"x\""). Other characters,
// line breaks included, pass through unchanged.
std::string debugString(const UpdaterError& error) {
    std::string quoted;
    for (const char c : error.message) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return std::string(kindName(error.kind)) + "(\"" + quoted + "\")";
}

} // namespace launcher::update
