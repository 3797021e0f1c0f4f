/*
 * Checks the reading of a release manifest and of the publication date in it. parseManifest takes
 * parsed JSON in one of two forms, with packages per platform or with a single package, and gives
 * the version, notes, date and packages, or a Manifest error. selectPackage then picks the entry
 * for a program's platform. The rejected documents run as one parameterised test, and
 * parsePublicationDate is also tested directly, against Unix times.
 */
#include "update/manifest.hpp"
#include "update/platform_selection.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace launcher::update {
namespace {

using nlohmann::json;

// The number under "url" would be an error in the single package form; next to "platforms" it is
// ignored, like "extra" and "size". The leading "v" of the version is dropped, and the package URL
// comes back normalised, with scheme and host in lower case.
TEST(Manifest, ReadsThePerPlatformFormAndIgnoresWhatItDoesNotKnow) {
    const auto manifest = parseManifest(json::parse(R"({
        "version": "v1.0.2",
        "notes": "Fixes",
        "pub_date": "2024-05-01T12:30:00Z",
        "url": 5,
        "extra": {"anything": true},
        "platforms": {
            "windows-x86_64-nsis": {"url": "HTTPS://Host.Example/pkg.exe", "signature": "c2ln", "size": 3},
            "linux-x86_64": {"url": "https://host.example/pkg", "signature": "c2lnMg=="}
        }
    })"));
    ASSERT_TRUE(manifest.has_value()) << manifest.error().message;
    EXPECT_EQ(manifest->version.toString(), "1.0.2");
    EXPECT_EQ(manifest->notes, "Fixes");
    ASSERT_TRUE(manifest->pubDate.has_value());
    EXPECT_EQ(manifest->pubDate->unixSeconds(), 1714566600);
    // std::get throws if the manifest was read as the other form, which fails the test.
    const auto& platforms = std::get<PlatformEntries>(manifest->packages);
    ASSERT_EQ(platforms.size(), 2U);
    EXPECT_EQ(platforms.at("windows-x86_64-nsis").url, "https://host.example/pkg.exe");
    EXPECT_EQ(platforms.at("windows-x86_64-nsis").signature, "c2ln");
}

// The manifest of a release as docs/releasing.md shows it: each program finds its own package.
TEST(Manifest, TheReleaseManifestGivesEachProgramItsPackage) {
    const auto manifest = parseManifest(json::parse(R"({
        "version": "1.0.2", "notes": "What changed", "pub_date": "2024-05-01T10:00:00Z",
        "platforms": {
            "windows-x86_64": {"url": "https://host/downloads/Tarvel-Launcher-1.0.2-setup.exe", "signature": "dw=="},
            "linux-x86_64": {"url": "https://host/downloads/tarvel-launcher-1.0.2-linux-x86_64.tar.gz", "signature": "bA=="}
        }})"));
    ASSERT_TRUE(manifest.has_value());
    // value() throws when no package matches, so a failed selection fails the test too.
    const auto url = [&](PlatformIdentity identity) {
        return selectPackage(*manifest, identity).value().url;
    };
    // The manifest has no "windows-x86_64-nsis" key, so the plain "windows-x86_64" entry is
    // chosen. The "deb" program falls back to "linux-x86_64" in the same way.
    EXPECT_EQ(url({"windows", "x86_64", "nsis", std::nullopt}),
              "https://host/downloads/Tarvel-Launcher-1.0.2-setup.exe");
    EXPECT_EQ(url({"linux", "x86_64", std::nullopt, std::nullopt}),
              "https://host/downloads/tarvel-launcher-1.0.2-linux-x86_64.tar.gz");
    EXPECT_EQ(url({"linux", "x86_64", "deb", std::nullopt}),
              "https://host/downloads/tarvel-launcher-1.0.2-linux-x86_64.tar.gz");
}

TEST(Manifest, ReadsTheSinglePackageFormWithTheVersionUnderName) {
    const auto manifest = parseManifest(json::parse(
        R"({"name": "1.0.2", "notes": null, "url": "https://h.example/p.zip", "signature": "s"})"));
    ASSERT_TRUE(manifest.has_value()) << manifest.error().message;
    EXPECT_EQ(manifest->version.toString(), "1.0.2");
    // A null counts as absent, not as empty notes or as a wrong type.
    EXPECT_FALSE(manifest->notes.has_value());
    EXPECT_FALSE(manifest->pubDate.has_value());
    const auto& single = std::get<ManifestPlatformEntry>(manifest->packages);
    EXPECT_EQ(single.url, "https://h.example/p.zip");
    EXPECT_EQ(single.signature, "s");
}

struct Rejected {
    const char* document;
    const char* message; // the whole message, or a part of it
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Rejected.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Rejected& rejected, std::ostream* out) {
    *out << rejected.document;
}

class RejectedManifest : public testing::TestWithParam<Rejected> {};

TEST_P(RejectedManifest, FailsWithAManifestError) {
    // Each document is well-formed JSON, so what is rejected here is its content; a syntax error
    // would throw from json::parse before parseManifest is called.
    const auto manifest = parseManifest(json::parse(GetParam().document));
    ASSERT_FALSE(manifest.has_value()) << GetParam().document;
    EXPECT_EQ(manifest.error().kind, UpdaterErrorKind::Manifest);
    // Searched for, not compared, as some cases give just the telling part of the message.
    EXPECT_NE(manifest.error().message.find(GetParam().message), std::string::npos)
        << manifest.error().message;
}

// "name" is a second spelling of "version", hence the duplicate when both are given. "1.0" fails
// because a version needs three numbers. An error inside "platforms" names the entry it came from,
// and package URLs have to be absolute and have a host in both forms.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedManifest,
    testing::Values(
        Rejected{R"({"version": "1.0.2", "name": "1.0.2", "url": "https://h/p", "signature": "s"})",
                 "duplicate field `version`"},
        Rejected{R"({"url": "https://h/p", "signature": "s"})", "missing field `version`"},
        Rejected{R"({"version": "1.0.2", "signature": "s"})",
                 "the `url` field was not set on the updater response"},
        Rejected{R"({"version": "1.0.2", "url": "https://h/p"})",
                 "the `signature` field was not set on the updater response"},
        Rejected{
            R"({"version": "1.0.2", "pub_date": "2024-13-01T00:00:00Z", "url": "https://h/p", "signature": "s"})",
            "\"2024-13-01T00:00:00Z\""},
        Rejected{R"({"version": "1.0", "url": "https://h/p", "signature": "s"})", "invalid version \"1.0\""},
        Rejected{R"({"version": 5, "url": "https://h/p", "signature": "s"})", "expected a string"},
        Rejected{R"({"version": "1.0.2", "notes": ["a"], "url": "https://h/p", "signature": "s"})",
                 "`notes`"},
        Rejected{R"({"version": "1.0.2", "url": "/relative", "signature": "s"})",
                 "relative URL without a base"},
        Rejected{R"({"version": "1.0.2", "platforms": []})", "`platforms`"},
        Rejected{R"({"version": "1.0.2", "platforms": {"windows-x86_64": {"url": "https://h/p"}}})",
                 "missing field `signature` in platform \"windows-x86_64\""},
        Rejected{
            R"({"version": "1.0.2", "platforms": {"windows-x86_64": {"url": "https://", "signature": "s"}}})",
            "empty host"},
        Rejected{R"(["1.0.2"])", "expected a release object"}));

TEST(PublicationDate, AcceptsRfc3339DatesAndTimes) {
    // The offset is taken off to reach UTC: 12:30 at -00:30 is 13:00, or 1714566600 + 1800 =
    // 1714568400. The leap second 23:59:60 counts as the midnight after it. Lower case "t" and "z"
    // and a space between date and time are accepted, and twelve decimals do not disturb the
    // seconds.
    const struct {
        const char* text;
        std::int64_t unixSeconds;
    } cases[] = {
        {"1970-01-01T01:00:00+01:00", 0},          {"2024-05-01t12:30:00z", 1714566600},
        {"2024-05-01 12:30:00-00:30", 1714568400}, {"2024-02-29T00:00:00Z", 1709164800},
        {"2016-12-31T23:59:60Z", 1483228800},      {"2024-05-01T12:30:00.123456789123Z", 1714566600},
    };
    for (const auto& c : cases) {
        const auto date = parsePublicationDate(c.text);
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(date->unixSeconds(), c.unixSeconds) << c.text;
    }
    // The fraction is scaled to nine digits, so .25 is 250,000,000 ns and not 25.
    EXPECT_EQ(parsePublicationDate("2024-05-01T12:30:00.25Z")->nanosecond, 250000000U);
}

TEST(PublicationDate, RejectsDatesThatAreNotRfc3339) {
    // Days are checked against the month and the leap year: 29 February fails for 2023 but passes
    // for 2024 above. Second 60 is allowed, 61 is not. The offset is required and needs its colon,
    // a dot needs digits after it, and nothing may follow the date, not even a space.
    for (const char* text :
         {"2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z", "2024-04-31T00:00:00Z", "2024-00-10T00:00:00Z",
          "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z", "2024-05-01T12:00:61Z", "2024-05-01T12:00:00",
          "2024-05-01", "2024-05-01T12:00:00+24:00", "2024-05-01T12:00:00.Z", "2024-5-01T12:00:00Z",
          "2024-05-01T12:00:00Z ", "2024-05-01T12:00:00+0300", ""}) {
        const auto date = parsePublicationDate(text);
        ASSERT_FALSE(date.has_value()) << text;
        // The message quotes the rejected text as it was given; for the empty text that is a bare
        // pair of quotes.
        EXPECT_NE(date.error().find(std::string("\"") + text + "\""), std::string::npos) << date.error();
    }
}

} // namespace
} // namespace launcher::update
