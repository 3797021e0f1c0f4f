/*
 * Runs the embedder as a separate process through the shell and judges it by its exit status and
 * the files it writes. Each test gets its own scratch folder, created before the test body and
 * removed after it. One test covers a good run, its dependency file and a repeated run over an
 * unchanged folder. The other covers invocations that must fail without leaving a table behind.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

class EmbedAssetsTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("embed-assets-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
    }
    // Runs after a failed ASSERT as well, so the folder does not stay behind.
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the embedder; the arguments are the test's own, quoted for the shell.
    int run(const std::string& arguments) const {
        const std::string command = std::string{"'"} + EMBED_ASSETS_TOOL + "' " + arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // Only a normal exit yields a status. A shell that cannot find the tool exits with 127, so
        // a missing tool is not mistaken for a refusal, which is 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The source file comes first and the header second, each quoted for the shell.
    std::string outputs() const {
        return "'" + (m_dir / "table.cpp").string() + "' '" + (m_dir / "table.hpp").string() + "'";
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    }

    fs::path m_dir;
};

// The dependency file names every file and every folder, so that edits, additions and removals
// all make the build embed again.
TEST_F(EmbedAssetsTool, ListsEveryInputInItsDependencyFile) {
    const std::string arguments = "--name fixtureTable --depfile '" + (m_dir / "table.d").string() + "' '" +
                                  FIXTURE_PAGE_DIR + "' " + outputs();
    ASSERT_EQ(run(arguments), 0);
    const std::string depfile = read(m_dir / "table.d");
    EXPECT_TRUE(depfile.starts_with((m_dir / "table.cpp").string() + ":"));
    // The space in the file name is expected with a backslash before it, as make would otherwise
    // read two names.
    for (const std::string_view input : {"/index.html", "/_app/immutable/entry/start.Ab1Cd2.js",
                                         "/имя\\ файла.txt", "/_app/immutable/assets", "/guide"}) {
        EXPECT_NE(depfile.find(std::string{FIXTURE_PAGE_DIR} + std::string{input}), std::string::npos)
            << input;
    }
    EXPECT_NE(read(m_dir / "table.hpp").find("std::span<const StoredAsset> fixtureTable();"),
              std::string::npos);

    // An unchanged folder leaves the outputs untouched, so nothing compiles again.
    const auto written = fs::last_write_time(m_dir / "table.cpp");
    // Moving the time back an hour makes a rewrite show up even if the second run follows within
    // the clock's resolution.
    fs::last_write_time(m_dir / "table.cpp", written - std::chrono::hours{1});
    ASSERT_EQ(run(arguments), 0);
    EXPECT_EQ(fs::last_write_time(m_dir / "table.cpp"), written - std::chrono::hours{1});
}

TEST_F(EmbedAssetsTool, RefusesBadInvocations) {
    const std::string fixture = std::string{"'"} + FIXTURE_PAGE_DIR + "' ";
    // In turn: two folders that do not exist, two names that are not C++ identifiers, no name, no
    // output paths, and an option that is refused.
    const std::string invocations[] = {
        "--name table '" + (m_dir / "no-such-folder").string() + "' " + outputs(),
        "--name table '" + (m_dir / "x").string() + "' " + outputs(), // not created: no folder
        "--name '1table' " + fixture + outputs(),
        "--name 'table()' " + fixture + outputs(),
        fixture + outputs(),
        "--name table " + fixture,
        "--name table --level 3 " + fixture + outputs(),
    };
    for (const std::string& arguments : invocations) {
        EXPECT_EQ(run(arguments), 1) << arguments;
        // The rows share one scratch folder, so a table left by one row would also fail the rows
        // after it.
        EXPECT_FALSE(fs::exists(m_dir / "table.cpp")) << arguments;
    }
}

} // namespace
