/*
 * Checks version parsing, ordering and printing as the updater uses them to decide whether a
 * release is newer. Valid texts pass through the version() helper, which uses the lenient release
 * parser, and the results are compared in both directions. Invalid texts go straight to the strict
 * parser, whose error must quote the input.
 */
#include "update/version.hpp"

#include <gtest/gtest.h>

namespace launcher::update {
namespace {

// ASSERT macros need a function returning void, so a parse failure is recorded with EXPECT and a
// default Version is returned to let the caller carry on.
Version version(std::string_view text) {
    auto parsed = parseReleaseVersion(text);
    EXPECT_TRUE(parsed.has_value()) << text << ": " << (parsed ? "" : parsed.error());
    return parsed.value_or(Version{});
}

struct Ordered {
    const char* lower;
    const char* higher;
};

// GoogleTest finds this by argument-dependent lookup and shows the pair as text instead of raw
// pointer values.
void PrintTo(const Ordered& pair, std::ostream* out) {
    *out << pair.lower << " < " << pair.higher;
}

class VersionPrecedence : public testing::TestWithParam<Ordered> {};

TEST_P(VersionPrecedence, LowerSortsBeforeHigher) {
    const Version lower = version(GetParam().lower);
    const Version higher = version(GetParam().higher);
    EXPECT_EQ(compareVersions(lower, higher), std::strong_ordering::less);
    EXPECT_EQ(compareVersions(higher, lower), std::strong_ordering::greater);
    EXPECT_TRUE(isNewer(higher, lower));
    EXPECT_FALSE(isNewer(lower, higher));
}

// Build metadata takes part in the order here, so 1.0.1 sorts below 1.0.1+1, whereas Semantic
// Versioning ignores it for precedence. The last pair exceeds 64 bits, so numeric identifiers must
// compare correctly without fitting an integer type.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionPrecedence,
    testing::Values(
        // The release decisions the launcher meets.
        Ordered{"1.0.1", "v2.0.0"}, Ordered{"1.0.1-beta", "1.0.1"}, Ordered{"1.0.1", "1.0.1+1"},
        Ordered{"1.0.1+1", "1.0.1+2"}, Ordered{"1.0.1-beta+9", "1.0.1"},
        // Numbers compare as numbers.
        Ordered{"1.9.0", "1.10.0"}, Ordered{"1.0.9", "1.0.10"}, Ordered{"0.99.99", "1.0.0"},
        // The pre-release chain of Semantic Versioning 2.0.0, section 11.
        Ordered{"1.0.0-alpha", "1.0.0-alpha.1"}, Ordered{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        Ordered{"1.0.0-alpha.beta", "1.0.0-beta"}, Ordered{"1.0.0-beta", "1.0.0-beta.2"},
        Ordered{"1.0.0-beta.2", "1.0.0-beta.11"}, Ordered{"1.0.0-beta.11", "1.0.0-rc.1"},
        Ordered{"1.0.0-rc.1", "1.0.0"}, Ordered{"1.0.0-Alpha", "1.0.0-alpha"},
        // Build metadata by the same identifier rules, none lowest.
        Ordered{"1.0.1+9", "1.0.1+10"}, Ordered{"1.0.1+9", "1.0.1+a"}, Ordered{"1.0.1+1", "1.0.1+1.1"},
        Ordered{"1.0.1+99999999999999999999998", "1.0.1+99999999999999999999999"}));

TEST(Version, EqualVersionsAreNotNewer) {
    for (const char* text : {"1.0.1", "1.0.1-rc.1", "1.0.1+build.5"}) {
        EXPECT_EQ(compareVersions(version(text), version(text)), std::strong_ordering::equal) << text;
        EXPECT_FALSE(isNewer(version(text), version(text))) << text;
    }
}

// The release parser drops any run of lower-case v, while parseVersion accepts none. An upper-case
// V is refused by the release parser as well.
TEST(Version, LeadingVsAreDroppedFromReleaseVersions) {
    EXPECT_EQ(version("v1.2.0").toString(), "1.2.0");
    EXPECT_EQ(version("vvv1.2.0-rc.1+b.7").toString(), "1.2.0-rc.1+b.7");
    EXPECT_FALSE(parseVersion("v1.2.0").has_value());
    EXPECT_FALSE(parseReleaseVersion("V1.2.0").has_value());
}

TEST(Version, ReadsEveryPart) {
    // The first hyphen opens the pre-release and later ones belong to its identifiers, giving x-y,
    // 0 and --. Build identifiers may keep leading zeros, so 001 stays text.
    const Version v = version("10.20.30-x-y.0.--+001.exp-1");
    EXPECT_EQ(v.major, 10U);
    EXPECT_EQ(v.minor, 20U);
    EXPECT_EQ(v.patch, 30U);
    EXPECT_EQ(v.preRelease, (std::vector<std::string>{"x-y", "0", "--"}));
    EXPECT_EQ(v.build, (std::vector<std::string>{"001", "exp-1"}));
    EXPECT_EQ(v.toString(), "10.20.30-x-y.0.--+001.exp-1");
}

class InvalidVersion : public testing::TestWithParam<const char*> {};

TEST_P(InvalidVersion, IsRejectedWithAMessageQuotingIt) {
    const auto parsed = parseVersion(GetParam());
    ASSERT_FALSE(parsed.has_value()) << GetParam();
    // Searching with the quotes included keeps a short input such as 1 from matching some
    // unrelated part of the message.
    EXPECT_NE(parsed.error().find("\"" + std::string(GetParam()) + "\""), std::string::npos)
        << parsed.error();
}

// The last value is 2^64, one more than an unsigned 64-bit number holds, so it must be refused
// rather than wrap to 0. A leading zero is refused in 1.0.0-01 because pre-release numbers, unlike
// build identifiers, may not have one.
INSTANTIATE_TEST_SUITE_P(Cases, InvalidVersion,
                         testing::Values("", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+",
                                         "1.0.0-01", "1.0.0-a..b", "1.0.0+a..b", "1.0.0-a_b", "1.0.0+a b",
                                         "a.b.c", "1.0.0 ", " 1.0.0", "1.-1.0", "1.0.x",
                                         "18446744073709551616.0.0"));

} // namespace
} // namespace launcher::update
