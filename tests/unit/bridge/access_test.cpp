/*
 * Checks which page calls are admitted and what an admitted call carries. checkAccess weighs the
 * command name, the window and webview labels and the page's URL against a permission set, and
 * returns either the matching grants or an error text. gatherScopes then turns those grants into
 * the allow and deny entries for one plugin. The first two tests use the program's own permission
 * set, and the last builds a small one for the rules that need special grants.
 */
#include "bridge/access.hpp"

#include <gtest/gtest.h>

namespace launcher::bridge {
namespace {

// A page on either origin counts as local. Scheme, host and port all have to match.
const std::vector<std::string> assetOrigins = {"tarvel://localhost", "http://localhost:1420"};
constexpr const char* page = "tarvel://localhost/index.html";
// The ".invalid" ending is reserved and never resolves. The name reappears as an https URL in the
// scope of the http plugin.
constexpr const char* webHost = "launcher.tarvel.invalid";

struct AccessCase {
    const char* name;
    const char* window;
    const char* pageUrl;
    bool admitted;
};

TEST(CheckAccess, AdmitsOnlyGrantedOperationsFromTheMainWindowOnTheAssetOrigin) {
    const PermissionSet set = makePermissionSet(webHost);
    // Command names and window labels are compared with case, so "Close" and "Main" are refused,
    // while the host in the URL is not, so "LOCALHOST" passes. "main2" and "localhost.evil" show
    // that a matching beginning is not enough.
    const AccessCase cases[] = {
        {"plugin:window|minimize", "main", page, true},
        {"plugin:window|close", "main", "tarvel://localhost/", true},
        {"plugin:window|start_dragging", "main", page, true},
        {"plugin:http|fetch", "main", page, true},
        {"plugin:window|close", "main", "http://localhost:1420/", true}, // the development origin
        {"plugin:window|close", "main", "tarvel://LOCALHOST/x", true},
        {"plugin:window|set_size", "main", page, false},
        {"plugin:window|Close", "main", page, false},
        {"plugin:nothing|op", "main", page, false},
        {"plugin:window|close", "other", page, false},
        {"plugin:window|close", "Main", page, false},
        {"plugin:window|close", "main2", page, false},
        {"plugin:window|close", "main", "https://evil.example/", false},
        {"plugin:window|close", "main", "tarvel://localhost.evil/", false},
        {"plugin:window|close", "main", "http://localhost:1421/", false},
        {"plugin:window|close", "main", "https://localhost:1420/", false},
        {"plugin:window|close", "main", "about:blank", false},
        {"plugin:window|close", "main", "", false},
        // The program's own commands are not checked, whoever calls.
        {"connect", "main", page, true},
        {"connect", "other", "https://evil.example/", true},
    };
    for (const auto& [name, window, pageUrl, admitted] : cases) {
        SCOPED_TRACE(std::string(name) + " from " + window + " at " + pageUrl);
        // The window's label also serves as the webview's label here. The last test sets them
        // apart.
        const auto result = checkAccess(name, window, window, pageUrl, set, assetOrigins);
        // Has to stop the row's test on a mismatch, because error() may not be called on a result
        // that holds a value.
        ASSERT_EQ(result.has_value(), admitted);
        if (!admitted) {
            EXPECT_EQ(result.error(), "Command " + std::string(name) + " not allowed by ACL");
        }
    }
}

TEST(CheckAccess, AdmittedCallsCarryTheirGrantsAndScopes) {
    const PermissionSet set = makePermissionSet(webHost);
    const auto connect = checkAccess("connect", "main", "main", page, set, assetOrigins);
    ASSERT_TRUE(connect.has_value());
    // Admitted, but without grants: the program's own commands need none. Callers must therefore
    // test has_value() and not whether the list is empty.
    EXPECT_TRUE(connect->empty());

    const auto fetch = checkAccess("plugin:http|fetch_read_body", "main", "main", page, set, assetOrigins);
    ASSERT_TRUE(fetch.has_value());
    // Guards front() below, which needs at least one grant.
    ASSERT_EQ(fetch->size(), 1U);
    EXPECT_EQ(fetch->front().scope, 4U);
    const CallScopes fetchScopes = gatherScopes(set, "http", *fetch);
    // The outer braces are the vector, the middle ones a JSON value and the inner ones a key with
    // its value, giving one object with the member "url".
    const std::vector<nlohmann::json> webOrigin = {{{"url", "https://launcher.tarvel.invalid"}}};
    EXPECT_EQ(fetchScopes.allow, webOrigin);
    EXPECT_TRUE(fetchScopes.deny.empty());

    const auto open = checkAccess("plugin:opener|open_url", "main", "main", page, set, assetOrigins);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(gatherScopes(set, "opener", *open).allow.size(), 4U);
}

TEST(CheckAccess, HonoursDeniedEntriesWebViewPatternsAndRemoteContexts) {
    PermissionSet set;
    // The bracket stands for exactly one digit, so "win-1" matches and "win-10" does not.
    const Grant windows{.windows = {"win-[0-9]"}, .webviews = {}, .context = {}, .scope = {}};
    const Grant webviews{.windows = {}, .webviews = {"view-*"}, .context = {}, .scope = {}};
    // Applies to any window, but only for pages that match the URL pattern. The two grants above
    // leave the context at its default, which covers local pages only.
    const Grant remote{.windows = {"*"},
                       .webviews = {},
                       .context = {.kind = ContextKind::Remote, .urlPattern = "https://trusted.example"},
                       .scope = {}};
    // A grant applies when its window or its webview pattern matches, and each match is returned.
    // "win-1" with "view-2" satisfies both and yields two grants.
    set.allowed["plugin:a|x"] = {windows, webviews};
    set.allowed["plugin:a|remote"] = {remote};
    set.allowed["plugin:a|denied"] = {windows};
    // The same grant is both allowed and denied, and the denial wins.
    set.denied["plugin:a|denied"] = {windows};

    const struct {
        const char* name;
        const char* window;
        const char* webview;
        const char* pageUrl;
        std::size_t grants; // 0: refused
    } cases[] = {
        {"plugin:a|x", "win-1", "other", page, 1},
        {"plugin:a|x", "other", "view-2", page, 1},
        {"plugin:a|x", "win-1", "view-2", page, 2},
        {"plugin:a|x", "win-10", "other", page, 0},
        {"plugin:a|denied", "win-1", "other", page, 0},
        {"plugin:a|remote", "any", "any", "https://trusted.example/page", 1},
        {"plugin:a|remote", "any", "any", "https://untrusted.example/page", 0},
        {"plugin:a|remote", "any", "any", page, 0}, // a remote grant does not apply locally
        {"plugin:a|x", "win-1", "other", "https://trusted.example/", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.window + " " + c.webview + " " + c.pageUrl);
        const auto result = checkAccess(c.name, c.window, c.webview, c.pageUrl, set, assetOrigins);
        // A refusal is counted as zero grants so that one number describes each row.
        EXPECT_EQ(result.has_value() ? result->size() : 0U, c.grants);
    }
}

} // namespace
} // namespace launcher::bridge
