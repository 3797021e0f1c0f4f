/*
 * Checks which operations the permission table allows, for which window, and with which scopes. A
 * grant carries at most a scope number; the addresses behind it are kept in a separate table under
 * that number, while the opener's list is stored under its name. The set is built from a web host,
 * so the fetch scopes follow the host given.
 */
#include "build_settings.hpp"
#include "config/permission_set.hpp"

#include <gtest/gtest.h>

namespace launcher {
namespace {

// The pattern of every expected grant; the test copies it and fills in the scope.
const Grant mainWindowGrant{.windows = {"main"}, .webviews = {}, .context = {}, .scope = std::nullopt};

TEST(PermissionSet, GrantsTheOperationsThePageAndShellUseToTheMainWindowOnly) {
    const PermissionSet& set = permissionSet();
    // The second value is the number of the scope, empty where the operation has none. Each of the
    // five fetch operations has a number of its own, 1 to 5.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> expected = {
        {"plugin:window|close", {}},
        {"plugin:window|minimize", {}},
        {"plugin:window|start_dragging", {}},
        {"plugin:window|set_decorations", {}},
        {"plugin:window|internal_toggle_maximize", {}},
        {"plugin:window|title", {}},
        {"plugin:window|is_minimized", {}},
        {"plugin:window|inner_size", {}},
        {"plugin:window|available_monitors", {}},
        {"plugin:app|version", {}},
        {"plugin:http|fetch", 1},
        {"plugin:http|fetch_cancel", 2},
        {"plugin:http|fetch_send", 3},
        {"plugin:http|fetch_read_body", 4},
        {"plugin:http|fetch_cancel_body", 5},
        {"plugin:opener|open_url", {}},
        {"plugin:opener|reveal_item_in_dir", {}},
        {"plugin:updater|check", {}},
        {"plugin:updater|download", {}},
        {"plugin:updater|install", {}},
        {"plugin:updater|download_and_install", {}},
    };
    for (const auto& [name, scope] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(set.allowed.contains(name));
        Grant grant = mainWindowGrant;
        grant.scope = scope;
        // Compares the whole list, so a second grant for the same operation fails as well.
        EXPECT_EQ(set.allowed.at(name), std::vector<Grant>{grant});
    }
    // Every grant of the table is the main window's, in the local context.
    for (const auto& [name, grants] : set.allowed) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(name.starts_with("plugin:") && name.find('|') != std::string::npos);
        for (const Grant& grant : grants) {
            EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
            EXPECT_TRUE(grant.webviews.empty());
            EXPECT_EQ(grant.context.kind, ContextKind::Local);
        }
    }
    EXPECT_FALSE(set.allowed.contains("plugin:window|set_size"));
    // The connect command has no entry here: the loop above admits only names of the form
    // plugin:name|operation.
    EXPECT_FALSE(set.allowed.contains("connect"));
    EXPECT_TRUE(set.denied.empty());
}

TEST(PermissionSet, FetchScopesAreTheWebHostsHttpsOriginAndOpenerScopeTheFourSchemes) {
    const PermissionSet& set = permissionSet();
    const nlohmann::json webOrigin = {{"url", "https://" + std::string(build::webHost)}};
    ASSERT_EQ(set.scopes.size(), 5U);
    // Five numbers, yet the same content: each fetch operation is limited to the one https origin.
    for (std::uint32_t scope = 1; scope <= 5; ++scope) {
        SCOPED_TRACE(scope);
        EXPECT_EQ(set.scopes.at(scope).allow, std::vector<nlohmann::json>{webOrigin});
        EXPECT_TRUE(set.scopes.at(scope).deny.empty());
    }

    ASSERT_EQ(set.facilityScopes.size(), 1U);
    const ScopeList& opener = set.facilityScopes.at("opener");
    const std::vector<nlohmann::json> schemes = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(opener.allow, schemes);
    EXPECT_TRUE(opener.deny.empty());
}

TEST(PermissionSet, FollowsTheGivenWebHost) {
    const PermissionSet set = makePermissionSet("feeds.example.org");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(set.scopes.at(3).allow.front(), (nlohmann::json{{"url", "https://feeds.example.org"}}));
}

} // namespace
} // namespace launcher
