// The claim that tells a live run's folder from an abandoned one: a sweep cannot claim a folder a
// live run holds, a live run cannot claim one a sweep holds, and a claim ends with its release.
#include "platform/folder_claim.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

TEST(FolderClaim, ALiveRunAndASweepExcludeEachOther) {
    const test::TempDir temp;
    const std::filesystem::path folder = temp.path() / "Tarvel-Launcher-1.0.2-updater-a1B2c3";
    std::filesystem::create_directory(folder);

    auto live = FolderClaim::claimNew(folder);
    ASSERT_TRUE(live);
    EXPECT_FALSE(FolderClaim::claimAbandoned(folder));
    // The holder still works in its folder.
    std::ofstream(folder / "package") << "part";
    EXPECT_TRUE(std::filesystem::exists(folder / "package"));
    live->release();

    auto sweep = FolderClaim::claimAbandoned(folder);
    ASSERT_TRUE(sweep);
    EXPECT_FALSE(FolderClaim::claimNew(folder));
    EXPECT_EQ(sweep->entries(folder), std::vector<std::filesystem::path>{"package"});
    std::filesystem::remove(folder / "package");
    sweep->release();
    EXPECT_TRUE(FolderClaim::claimNew(folder));
}

TEST(FolderClaim, ASweepClaimsNoFileAndNoMissingFolder) {
    const test::TempDir temp;
    std::ofstream(temp.path() / "file") << "x";
    EXPECT_FALSE(FolderClaim::claimAbandoned(temp.path() / "file"));
    EXPECT_FALSE(FolderClaim::claimAbandoned(temp.path() / "missing"));
    EXPECT_FALSE(FolderClaim::claimNew(temp.path() / "missing"));
}

} // namespace
} // namespace launcher::platform
