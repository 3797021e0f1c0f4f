/*
 * Pins the values compiled into the launcher's configuration and checks that validation accepts
 * them. The rejection test breaks one value at a time, on a copy or in the host passed in, so the
 * shared configuration stays untouched for the other tests. The web host comes from the build
 * settings, so the updater's address is composed here instead of being written out.
 */
#include "build_settings.hpp"
#include "config/config_validation.hpp"
#include "config/launcher_config.hpp"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(LauncherConfig, HoldsTheCompiledInValues) {
    const LauncherConfig& config = launcherConfig();
    EXPECT_EQ(config.productName, "Tarvel-Launcher");
    EXPECT_EQ(config.version, "1.0.1");
    EXPECT_EQ(config.identifier, "com.tarvel.launcher");
    EXPECT_FALSE(config.csp.has_value());
    EXPECT_EQ(config.devUrl, "http://localhost:1420/");
    EXPECT_EQ(config.defaultWindowIcon.size(), 4096U);
    // Fatal, since the window read next must exist.
    ASSERT_EQ(config.windows.size(), 1U);

    const WindowSpec& main = config.mainWindow();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.title, "Тарвель");
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.width, 1280);
    EXPECT_EQ(main.height, 720);
    EXPECT_TRUE(main.center);
    EXPECT_FALSE(main.resizable);
    EXPECT_FALSE(main.maximizable);
    EXPECT_FALSE(main.decorations);
    EXPECT_TRUE(main.transparent);
    EXPECT_FALSE(main.shadow);
    EXPECT_FALSE(main.skipTaskbar);
    EXPECT_FALSE(main.zoomHotkeysEnabled);
    EXPECT_FALSE(main.incognito);
}

TEST(LauncherConfig, UpdaterSettingsAreTheJsonTheUpdaterReads) {
    // at() throws for a missing key, and that fails the test.
    const nlohmann::json& updater = launcherConfig().plugins.at("updater");
    ASSERT_EQ(launcherConfig().plugins.size(), 1U);
    EXPECT_EQ(updater.at("endpoints"),
              nlohmann::json::array({"https://" + std::string(build::webHost) + "/latest.json"}));
    EXPECT_EQ(updater.at("windows").at("installMode"), "passive");
    EXPECT_FALSE(updater.at("windows").contains("installerArgs"));
    // The keys must be absent altogether; a value of false would fail here too.
    EXPECT_FALSE(updater.contains("dangerousInsecureTransportProtocol"));
    EXPECT_FALSE(updater.contains("dangerousAcceptInvalidCerts"));
    EXPECT_FALSE(updater.contains("dangerousAcceptInvalidHostnames"));
    // A minisign public-key file (113 or 114 bytes) in Base64.
    EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152U);
}

TEST(LauncherConfig, CompiledInValuesAreValid) {
    EXPECT_TRUE(validateConfig(launcherConfig(), build::webHost).has_value());
}

TEST(LauncherConfig, InvalidBuildValuesAreRejected) {
    LauncherConfig broken = launcherConfig();
    broken.devUrl = "not a url";
    EXPECT_FALSE(validateConfig(broken, build::webHost).has_value());
    EXPECT_FALSE(validateConfig(launcherConfig(), "bad host!").has_value());
    EXPECT_FALSE(validateConfig(launcherConfig(), "").has_value());
    // Starts again from the valid values; otherwise the bad address above would cause the refusal
    // and the label would go untested.
    broken = launcherConfig();
    broken.windows.front().label = "ma in";
    EXPECT_FALSE(validateConfig(broken, build::webHost).has_value());
}

} // namespace
} // namespace launcher
