#include "encoding/utf8.hpp"
#include "run_program.hpp"
#include "temp_folder.hpp"
#include "update/bundle_type.hpp"
#include "update/package_format.hpp"
#include "update/this_build.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace launcher::update {
namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

TEST(PackageRecognition, ReadsTheFirstBytes) {
    // Accepted starts stand beside the same starts cut short: the eight bytes that begin with PK00
    // are a zip, seven are nothing known. Bytes after the recognised start do not matter, and an
    // empty input is refused like a wrong one.
    const struct {
        std::vector<std::uint8_t> start;
        std::optional<PackageFormat> kind;
    } cases[] = {
        {bytes({'P', 'K', 3, 4}), PackageFormat::Zip},
        {bytes({'P', 'K', 5, 6, 0, 0}), PackageFormat::Zip},
        {bytes({'P', 'K', 7, 8}), PackageFormat::Zip},
        {bytes({'P', 'K', '0', '0', 'P', 'K', 3, 4}), PackageFormat::Zip},
        {bytes({'M', 'Z'}), PackageFormat::Nsis},
        {bytes({'M', 'Z', 0x90, 0}), PackageFormat::Nsis},
        {bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), PackageFormat::Msi},
        {bytes({'P', 'K', 3}), std::nullopt},
        {bytes({'P', 'K', 1, 2}), std::nullopt},
        {bytes({'P', 'K', '0', '0', 'P', 'K', 3}), std::nullopt},
        {bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), std::nullopt},
        {bytes({'M'}), std::nullopt},
        {bytes({'m', 'z'}), std::nullopt},
        {bytes({}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto kind = recognisePackage(c.start);
        ASSERT_EQ(kind.has_value(), c.kind.has_value()) << testing::PrintToString(c.start);
        if (c.kind) {
            EXPECT_EQ(*kind, *c.kind);
        } else {
            EXPECT_EQ(kind.error().message, "invalid updater binary format");
        }
    }
}

// Builds the slot as it lies in an executable: shorter text is filled up with NUL, longer text is
// cut at the slot size.
std::array<char, bundleMarkerSize> marker(std::string_view text) {
    std::array<char, bundleMarkerSize> out{};
    std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
    return out;
}

TEST(BundleType, TheMarkerNamesOneOfSixKinds) {
    // The prefix and the name must match exactly, case included, and a longer name such as "nsisx"
    // does not count as nsis.
    const struct {
        std::string_view text;
        BundleType kind;
    } cases[] = {
        {"TARVEL_BUNDLE_TYPE=nsis", BundleType::Nsis},
        {"TARVEL_BUNDLE_TYPE=msi", BundleType::Msi},
        {"TARVEL_BUNDLE_TYPE=appimage", BundleType::AppImage},
        {"TARVEL_BUNDLE_TYPE=deb", BundleType::Deb},
        {"TARVEL_BUNDLE_TYPE=rpm", BundleType::Rpm},
        {"TARVEL_BUNDLE_TYPE=app", BundleType::App},
        {"TARVEL_BUNDLE_TYPE=unknown", BundleType::Unknown},
        {"TARVEL_BUNDLE_TYPE=NSIS", BundleType::Unknown},
        {"TARVEL_BUNDLE_TYPE=nsisx", BundleType::Unknown},
        {"TARVEL_BUNDLE_TYPE=", BundleType::Unknown},
        {"OTHER_PROGRAM_BUNDLE_T=nsis", BundleType::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundleTypeFromMarker(marker(c.text)), c.kind) << c.text;
    }
    EXPECT_EQ(installerName(BundleType::Nsis), "nsis");
    EXPECT_EQ(installerName(BundleType::Unknown), std::nullopt);
}

TEST(BundleType, AnUnstampedBuildIsUnknownOnThisSystem) {
    EXPECT_EQ(bundleType(), BundleType::Unknown);
    EXPECT_EQ(targetOsName(), UPDATE_TARGET_OS);
    EXPECT_EQ(targetArchName(), "x86_64");
}

// Fails the test when the probe does not exit with 0, and returns its first line without the line
// end; output with no line end comes back whole.
std::string runProbe(const std::filesystem::path& program) {
    const test::ProgramRun run = test::runProgram(program, {});
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output.substr(0, run.output.find_first_of("\r\n"));
}

TEST(BundleType, ThePackagingStepStampsTheBuiltExecutable) {
    const test::TempFolder folder;
    // Named like the built probe: Windows runs only programs with their extension.
    const std::filesystem::path probe = folder.path() / std::filesystem::path(UPDATE_BUNDLE_PROBE).filename();
    std::filesystem::copy_file(UPDATE_BUNDLE_PROBE, probe);
    EXPECT_EQ(runProbe(probe), "unknown");

    // The later stamps work on a file already stamped, so the marker has to be found whatever kind
    // it holds. Going from "appimage" to "msi" also shows that the tail of a longer name is
    // cleared.
    ASSERT_TRUE(stampBundleTypeFile(probe, BundleType::Nsis).has_value());
    EXPECT_EQ(runProbe(probe), "nsis");
    ASSERT_TRUE(stampBundleTypeFile(probe, BundleType::AppImage).has_value());
    EXPECT_EQ(runProbe(probe), "appimage");

    EXPECT_EQ(test::runProgram(UPDATE_STAMP_TOOL, {encoding::pathToUtf8(probe), "msi"}).status, 0);
    EXPECT_EQ(runProbe(probe), "msi");
    const test::ProgramRun unknown =
        test::runProgram(UPDATE_STAMP_TOOL, {encoding::pathToUtf8(probe), "zip"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.output.find("unknown bundle type"), std::string::npos) << unknown.output;
}

TEST(BundleType, StampingNeedsExactlyOneMarker) {
    std::string none(200, 'x');
    EXPECT_FALSE(stampBundleType(none, BundleType::Nsis).has_value());

    // The explicit length keeps the NUL padding, at which a plain C string would end.
    std::string image("TARVEL_BUNDLE_TYPE=unknown\0", bundleMarkerSize);
    std::string two = "ab" + image + "cd" + image;
    EXPECT_FALSE(stampBundleType(two, BundleType::Nsis).has_value());

    std::string one = "ab" + image + "cd";
    ASSERT_TRUE(stampBundleType(one, BundleType::Deb).has_value());
    // The rest of the slot is filled with NUL, so the image keeps its length and the bytes around
    // the marker stay put.
    EXPECT_EQ(one, "ab" + std::string("TARVEL_BUNDLE_TYPE=deb\0\0\0\0\0", bundleMarkerSize) + "cd");
}

} // namespace
} // namespace launcher::update
