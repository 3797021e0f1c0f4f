// The page's cookies under Wine for a user whose folders have Cyrillic names: the cookie file goes
// to the local application-data folder the system names, as the program's cookie folder does.
#include "../loopback.hpp"
#include "platform/files.hpp"
#include "support/test_server.hpp"
#include "support/win32/relocated_user_folders.hpp"
#include "support/win32/test_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace launcher::net {
namespace {

using nlohmann::json;

ClientConfig launcherGet(std::string_view path) {
    ClientConfig config;
    config.url = std::string(launcherUrl) + std::string(path);
    return config;
}

TEST(CookieFileInUserFolders, HoldsTheServersCookieInTheCyrillicLocalApplicationDataFolder) {
    const test::RelocatedUserFolders user;
    test::TestServer server(json::array(
        {{{"path", "/login"}, {"headers", {{"Set-Cookie", "session=abc123; Path=/; Max-Age=3600"}}}},
         {{"path", "/check"}, {"body", "ok"}}}));
    useTestHooks({server.connectTo()});
    const auto folder = platform::applicationDataFolder("com.tarvel.launcher");
    ASSERT_TRUE(folder.has_value()) << folder.error();
    ASSERT_TRUE(*folder == user.localApplicationData() / "com.tarvel.launcher") << test::utf8(*folder);

    const FetchSettings settings{"tarvel://localhost", *folder, defaultFetchUserAgent()};
    {
        HttpClient http;
        FetchService fetch(http, settings);
        const auto login = fetchAll(fetch, launcherGet("/login"));
        ASSERT_TRUE(login.has_value()) << login.error();
    }
    const std::string jar = test::readFile(*folder / ".cookies");
    EXPECT_NE(jar.find("\nlauncher.tarvel.invalid\t"), std::string::npos) << jar;
    EXPECT_NE(jar.find("\tsession\tabc123"), std::string::npos) << jar;

    // The next run of the program reads it.
    HttpClient http;
    FetchService fetch(http, settings);
    ASSERT_TRUE(fetchAll(fetch, launcherGet("/check")).has_value());
    EXPECT_EQ(server.requests().back().header("Cookie"), "session=abc123");
}

} // namespace
} // namespace launcher::net
