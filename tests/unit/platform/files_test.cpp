/*
 * Checks the per-user folders, the temporary directory and the lookup of environment variables
 * under values set for the test. ScopedEnvironment changes the real environment of the process and
 * restores it when it goes out of scope, so a test creates one first, sets its variables, and only
 * then calls the function it checks.
 */
#include "platform/environment.hpp"
#include "platform/files.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace launcher::platform {
namespace {

// Sets variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    // std::nullopt removes the variable, which is not the same as setting it to an empty string.
    void set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        // Copied before the change, because setenv and unsetenv may invalidate the pointer getenv
        // returned.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        apply(name, value);
    }
    ~ScopedEnvironment() {
        // Newest first, so a name set twice ends at its first value: unset, then "1", then "2"
        // goes back to "1" and then to unset.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            apply(it->first.c_str(), it->second);
        }
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The data folder follows XDG_DATA_HOME, the state folder (the log's) XDG_STATE_HOME.
TEST(KnownFolders, PerUserFoldersFollowTheirXdgVariables) {
    using Folder = decltype(&applicationDataFolder);
    // An unset, empty or relative variable gives way to the default below HOME; only an absolute
    // path is used.
    const std::vector<std::tuple<Folder, const char*, std::optional<std::string>, std::string>> cases = {
        {applicationDataFolder, "XDG_DATA_HOME", "/data/home", "/data/home/com.tarvel.launcher"},
        {applicationDataFolder, "XDG_DATA_HOME", std::nullopt,
         "/home/player/.local/share/com.tarvel.launcher"},
        {applicationDataFolder, "XDG_DATA_HOME", "", "/home/player/.local/share/com.tarvel.launcher"},
        {applicationDataFolder, "XDG_DATA_HOME", "relative/ignored",
         "/home/player/.local/share/com.tarvel.launcher"},
        {applicationStateFolder, "XDG_STATE_HOME", "/state", "/state/com.tarvel.launcher"},
        {applicationStateFolder, "XDG_STATE_HOME", std::nullopt,
         "/home/player/.local/state/com.tarvel.launcher"},
        {applicationStateFolder, "XDG_STATE_HOME", "relative",
         "/home/player/.local/state/com.tarvel.launcher"},
    };
    for (const auto& [folderOf, variable, value, expected] : cases) {
        // One per round, so the variables are restored before the next case, also when an ASSERT
        // leaves the test early.
        ScopedEnvironment environment;
        environment.set("HOME", "/home/player");
        environment.set(variable, value);
        const auto folder = folderOf("com.tarvel.launcher");
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(folder->string(), expected);
    }
    // The name must be a single folder name, so that the result stays inside the per-user folder.
    EXPECT_FALSE(applicationDataFolder("../escape").has_value());
    EXPECT_FALSE(applicationStateFolder("").has_value());
}

TEST(KnownFolders, TemporaryDirectoryFollowsTmpdir) {
    ScopedEnvironment environment;
    environment.set("TMPDIR", "/var/tmp");
    EXPECT_EQ(temporaryDirectory().value(), "/var/tmp");
}

TEST(Environment, AnswersValidUnicodeOnly) {
    ScopedEnvironment environment;
    environment.set("TARVEL_TEST_VALUE", "C:\\Windows Ж");
    // Neither byte can occur in UTF-8, and the answer is the same as for an unset variable.
    environment.set("TARVEL_TEST_BROKEN", "\xff\xfe");
    environment.set("TARVEL_TEST_UNSET", std::nullopt);
    EXPECT_EQ(environmentVariable("TARVEL_TEST_VALUE"), "C:\\Windows Ж");
    EXPECT_EQ(environmentVariable("TARVEL_TEST_BROKEN"), std::nullopt);
    EXPECT_EQ(environmentVariable("TARVEL_TEST_UNSET"), std::nullopt);
}

} // namespace
} // namespace launcher::platform
