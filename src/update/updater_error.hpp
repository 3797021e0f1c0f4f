// The updater's one error type: a kind, which names the error in the task's report, and the text.
#pragma once

#include <string>
#include <string_view>

namespace launcher::update {

enum class UpdaterErrorKind {
    NoEndpoints,
    NoExtractPath,
    InsecureEndpoint,
    Settings,
    Url,
    Http,
    Manifest,
    NoRelease,
    PlatformMissing,
    DownloadStatus,
    Base64,
    SignatureText,
    Minisign,
    InvalidFormat,
    BinaryNotFound,
    Archive,
    Io,
    InstallerStart,
};

struct UpdaterError {
    UpdaterErrorKind kind;
    std::string message;

    static UpdaterError noEndpoints();
    static UpdaterError noExtractPath();
    static UpdaterError insecureEndpoint();
    static UpdaterError noRelease();
    static UpdaterError urlNotSet();
    static UpdaterError signatureNotSet();
    static UpdaterError invalidEncoding();
    static UpdaterError unsupportedAlgorithm();
    static UpdaterError differentKey();
    static UpdaterError verificationFailed();
    static UpdaterError invalidFormat();
    static UpdaterError binaryNotFound();
};

std::string_view kindName(UpdaterErrorKind kind);

// The form the background task reports a fatal error in, e.g. `Minisign("The signature ...")`.
std::string debugString(const UpdaterError& error);

} // namespace launcher::update
