#include "update/transfer_rules.hpp"

#include "build_settings.hpp"
#include "encoding/text.hpp"
#include "net/reason_phrase.hpp"

#include <algorithm>

namespace launcher::update {

std::string updaterUserAgent() {
    return std::string(build::productName) + "-updater/" + std::string(build::version);
}

HeaderList requestHeaders(const HeaderList& extra, std::string_view mediaType) {
    HeaderList headers = extra;
    const bool hasAccept = std::any_of(headers.begin(), headers.end(), [](const auto& header) {
        return encoding::equalsIgnoringAsciiCase(header.first, "Accept");
    });
    if (!hasAccept) {
        headers.emplace_back("Accept", std::string(mediaType));
    }
    return headers;
}

UpdaterError downloadStatusError(unsigned status) {
    return {UpdaterErrorKind::DownloadStatus,
            "Download request failed with status: " + std::to_string(status) + " " +
                std::string(net::reasonPhrase(status, net::ReasonPhrases::BeforeRfc9110))};
}

std::optional<UpdaterError> manifestGrowthError(std::size_t received, std::size_t piece) {
    // Compares the piece with the room left, because `received + piece` could wrap around. The min
    // keeps the subtraction from going below zero once `received` is past the limit. With 4194304
    // bytes allowed and 4194000 received, 304 more fit and 305 do not.
    if (piece > maxManifestSize - std::min(received, maxManifestSize)) {
        return UpdaterError{UpdaterErrorKind::Http, "the update manifest is larger than " +
                                                        std::to_string(maxManifestSize / mebibyte) + " MiB"};
    }
    return std::nullopt;
}

std::optional<UpdaterError> announcedSizeError(std::optional<std::uint64_t> total) {
    // A size equal to the limit passes. An unknown size passes too, which leaves the limit to
    // packageGrowthError as the pieces arrive.
    if (total && *total > maxPackageSize) {
        return UpdaterError{UpdaterErrorKind::Http, "the package of " + std::to_string(*total) +
                                                        " bytes is larger than the limit of " +
                                                        std::to_string(maxPackageSize / mebibyte) + " MiB"};
    }
    return std::nullopt;
}

std::optional<UpdaterError> packageGrowthError(std::uint64_t received, std::size_t piece,
                                               std::optional<std::uint64_t> total) {
    // The lower of the announced size and the fixed maximum applies. With 1000 bytes announced and
    // 900 received, a piece of 100 is accepted and one of 101 refused.
    const std::uint64_t limit = total ? std::min(*total, maxPackageSize) : maxPackageSize;
    if (piece <= limit - std::min(received, limit)) {
        return std::nullopt;
    }
    // Tells which limit was passed: an announced size within the maximum was the one in force,
    // otherwise the maximum itself was.
    if (total && *total <= maxPackageSize) {
        return UpdaterError{UpdaterErrorKind::Http,
                            "the package is longer than its announced Content-Length of " +
                                std::to_string(*total) + " bytes"};
    }
    return UpdaterError{UpdaterErrorKind::Http, "the package is larger than the limit of " +
                                                    std::to_string(maxPackageSize / mebibyte) + " MiB"};
}

std::string progressLine(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    return "downloaded " + std::to_string(downloaded) + " from " +
           (total ? "Some(" + std::to_string(*total) + ")" : std::string("None"));
}

} // namespace launcher::update
