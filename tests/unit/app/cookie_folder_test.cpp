#include "app/cookie_folder.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace launcher::app {
namespace {

// The temporary directory plays no part: an unusable one changes nothing, and without a per-user
// folder the cookies get no folder at all.
TEST(CookieFolder, IsThePerUserFolderOrNoneNeverTheTemporaryDirectory) {
    const char* oldTmp = std::getenv("TMPDIR");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    const std::string savedData = oldData ? oldData : "";
    ::setenv("TMPDIR", "/nonexistent/tarvel-tmp", 1);
    ::setenv("XDG_DATA_HOME", "/data/home", 1);

    EXPECT_EQ(cookieFolder("com.tarvel.launcher"), std::filesystem::path("/data/home/com.tarvel.launcher"));
    // An identifier that names no folder leaves no per-user folder to be had.
    EXPECT_EQ(cookieFolder("../com.tarvel.launcher"), std::nullopt);
    EXPECT_EQ(cookieFolder(""), std::nullopt);

    oldTmp ? ::setenv("TMPDIR", savedTmp.c_str(), 1) : ::unsetenv("TMPDIR");
    oldData ? ::setenv("XDG_DATA_HOME", savedData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace launcher::app
