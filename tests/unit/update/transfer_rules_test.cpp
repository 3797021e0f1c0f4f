#include "update/transfer_rules.hpp"
#include "update/updater_error.hpp"

#include <gtest/gtest.h>

namespace launcher::update {
namespace {

TEST(TransferRules, ContentLengthIsKnownOnlyWhenItIsAPlainNumber) {
    const struct {
        const char* value;
        std::optional<std::uint64_t> total;
    } cases[] = {
        {"1048576", 1048576},
        {"+5", 5},
        {"0", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 5", std::nullopt},
        {"5\t", std::nullopt},
        {"-1", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"5\xC3\xA9", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseContentLength(c.value), c.total) << '"' << c.value << '"';
    }
}

TEST(TransferRules, DownloadStatusNamesTheCodeAndItsPhrase) {
    EXPECT_EQ(downloadStatusError(404).message, "Download request failed with status: 404 Not Found");
    EXPECT_EQ(downloadStatusError(404).kind, UpdaterErrorKind::DownloadStatus);
    EXPECT_EQ(downloadStatusError(503).message,
              "Download request failed with status: 503 Service Unavailable");
    EXPECT_EQ(downloadStatusError(599).message,
              "Download request failed with status: 599 <unknown status code>");
}

TEST(TransferRules, AcceptIsAddedUnlessTheExtraHeadersHoldOne) {
    EXPECT_EQ(requestHeaders({}, manifestMediaType), (HeaderList{{"Accept", "application/json"}}));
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

TEST(UpdaterError, DebugFormNamesTheKind) {
    EXPECT_EQ(debugString(UpdaterError::verificationFailed()),
              "Minisign(\"The signature verification failed\")");
    EXPECT_EQ(debugString({UpdaterErrorKind::Http, "say \"hi\""}), "Http(\"say \\\"hi\\\"\")");
}

} // namespace
} // namespace launcher::update
