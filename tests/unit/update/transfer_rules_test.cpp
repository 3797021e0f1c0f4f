/*
 * Checks the small rules around a download: the error for a refused status, the request headers,
 * the progress lines and the size limits. They are plain functions of their arguments, so no
 * request is made and no large body is needed; the limits are tested by passing totals near 1 GiB
 * as numbers. The last test covers the debug form of an error, which adds its kind to the message.
 */
#include "update/transfer_rules.hpp"
#include "update/updater_error.hpp"

#include <gtest/gtest.h>

namespace launcher::update {
namespace {

TEST(TransferRules, DownloadStatusNamesTheCodeAndItsPhrase) {
    EXPECT_EQ(downloadStatusError(404).message, "Download request failed with status: 404 Not Found");
    EXPECT_EQ(downloadStatusError(404).kind, UpdaterErrorKind::DownloadStatus);
    EXPECT_EQ(downloadStatusError(503).message,
              "Download request failed with status: 503 Service Unavailable");
    // A code without a known phrase still gives a full message.
    EXPECT_EQ(downloadStatusError(599).message,
              "Download request failed with status: 599 <unknown status code>");
    // The names before RFC 9110, as the updater has always given them.
    EXPECT_EQ(downloadStatusError(413).message, "Download request failed with status: 413 Payload Too Large");
    EXPECT_EQ(downloadStatusError(418).message, "Download request failed with status: 418 I'm a teapot");
    EXPECT_EQ(downloadStatusError(422).message,
              "Download request failed with status: 422 Unprocessable Entity");
}

TEST(TransferRules, AcceptIsAddedUnlessTheExtraHeadersHoldOne) {
    EXPECT_EQ(requestHeaders({}, manifestMediaType), (HeaderList{{"Accept", "application/json"}}));
    // Header names are compared without case, so "aCCept" counts as Accept: the list comes back
    // unchanged and the caller's value wins.
    const HeaderList own{{"X-Key", "1"}, {"aCCept", "text/plain"}};
    EXPECT_EQ(requestHeaders(own, packageMediaType), own);
    EXPECT_EQ(requestHeaders({{"X-Key", "1"}}, packageMediaType),
              (HeaderList{{"X-Key", "1"}, {"Accept", "application/octet-stream"}}));
}

TEST(TransferRules, ProgressLinesNameTheRunningTotalAndTheSize) {
    EXPECT_EQ(progressLine(16384, 1048576), "downloaded 16384 from Some(1048576)");
    EXPECT_EQ(progressLine(24576, 1048576), "downloaded 24576 from Some(1048576)");
    EXPECT_EQ(progressLine(5, std::nullopt), "downloaded 5 from None");
}

TEST(TransferRules, BodiesStayWithinTheirLimits) {
    constexpr std::uint64_t gib = maxPackageSize;
    const std::string overLength = "the package is longer than its announced Content-Length of 10 bytes";
    const std::string overCap = "the package is larger than the limit of 1024 MiB";
    // received counts the bytes before the piece, and the sum is what is checked: 6 + 4 reaches 10
    // and passes, 6 + 5 is 11 and fails. Without an announced size the cap of 1073741824 bytes
    // applies; an announcement above it does not raise it.
    const struct {
        const char* name;
        std::uint64_t received;
        std::size_t piece;
        std::optional<std::uint64_t> total;
        std::optional<std::string> error;
    } cases[] = {
        {"up to the announced size", 6, 4, 10, std::nullopt},
        {"one byte past the announced size", 6, 5, 10, overLength},
        {"a piece after the announced size was reached", 10, 1, 10, overLength},
        {"an empty piece at the announced size", 10, 0, 10, std::nullopt},
        {"no size announced: up to the cap", gib - 1, 1, std::nullopt, std::nullopt},
        {"no size announced: past the cap", gib, 1, std::nullopt, overCap},
        {"announced beyond the cap: the cap still holds", gib, 1, gib + 10, overCap},
    };
    for (const auto& c : cases) {
        const auto error = packageGrowthError(c.received, c.piece, c.total);
        EXPECT_EQ(error.has_value(), c.error.has_value()) << c.name;
        if (error && c.error) {
            EXPECT_EQ(error->message, *c.error) << c.name;
            EXPECT_EQ(error->kind, UpdaterErrorKind::Http) << c.name;
        }
    }

    // Exactly the limit is allowed, one byte more is not, and a missing size is no error.
    EXPECT_FALSE(announcedSizeError(std::nullopt));
    EXPECT_FALSE(announcedSizeError(gib));
    EXPECT_EQ(announcedSizeError(gib + 1).value().message,
              "the package of 1073741825 bytes is larger than the limit of 1024 MiB");

    // The sum lands exactly on the limit here and one byte above it in the next check.
    EXPECT_FALSE(manifestGrowthError(maxManifestSize - 10, 10));
    EXPECT_EQ(manifestGrowthError(maxManifestSize - 10, 11).value().message,
              "the update manifest is larger than 4 MiB");
}

TEST(UpdaterError, DebugFormNamesTheKind) {
    EXPECT_EQ(debugString(UpdaterError::verificationFailed()),
              "Minisign(\"The signature verification failed\")");
    EXPECT_EQ(debugString({UpdaterErrorKind::Http, "say \"hi\""}), "Http(\"say \\\"hi\\\"\")");
}

} // namespace
} // namespace launcher::update
