#include "bridge/access.hpp"
#include "bridge/scope_checks.hpp"
#include "build_settings.hpp"

#include <gtest/gtest.h>

namespace launcher::bridge {
namespace {

// The scopes a fetch call from the main window carries, as the dispatcher gathers them.
CallScopes scopesFor(std::string_view name, std::string_view facility) {
    const std::vector<std::string> origins = {"tarvel://localhost"};
    const auto grants = checkAccess(name, "main", "main", "tarvel://localhost/", permissionSet(), origins);
    EXPECT_TRUE(grants.has_value());
    return gatherScopes(permissionSet(), facility, grants.value_or(std::vector<Grant>{}));
}

std::string withHost(std::string_view text) {
    std::string out(text);
    const std::string host(build::webHost);
    for (std::size_t at = out.find("HOST"); at != std::string::npos;
         at = out.find("HOST", at + host.size())) {
        out.replace(at, 4, host);
    }
    return out;
}

TEST(FetchScope, AllowsEveryHttpsUrlOnTheWebHostAtTheDefaultPort) {
    const CallScopes scopes = scopesFor("plugin:http|fetch", "http");
    const std::pair<const char*, const char*> allowed[] = {
        {"https://HOST/stats.json", "https://HOST/stats.json"},
        {"https://HOST", "https://HOST/"},
        {"https://HOST/", "https://HOST/"},
        {"https://HOST/stats.json?t=1&x=y", "https://HOST/stats.json?t=1&x=y"},
        {"https://HOST/a#fragment", "https://HOST/a#fragment"},
        {"https://HOST:443/stats.json", "https://HOST/stats.json"},
        {"HTTPS://HOST/stats.json", "https://HOST/stats.json"},
        {"https://HOST/a/../stats.json", "https://HOST/stats.json"},
        {"https://user:secret@HOST/", "https://user:secret@HOST/"}, // still the same host
    };
    for (const auto& [url, requested] : allowed) {
        const auto result = checkFetchUrl(withHost(url), scopes);
        ASSERT_TRUE(result.has_value()) << withHost(url) << ": " << result.error();
        EXPECT_EQ(result->serialize(), withHost(requested));
    }
}

TEST(FetchScope, RefusesOtherSchemesPortsHostsAndAmbiguousUrls) {
    const CallScopes scopes = scopesFor("plugin:http|fetch", "http");
    const char* refused[] = {
        "http://HOST/stats.json",
        "https://HOST:8443/stats.json",
        "https://HOST:80/stats.json",
        "https://sub.HOST/stats.json",
        "https://HOST.evil.example/",
        "https://HOST./",
        "https://HOST@evil.example/",
        "https://x:y@evil.example/HOST",
        "https://evil.example/?https://HOST/",
        "https://evil.example#@HOST/",
        "https://evil.example\\@HOST/",
        "https://a@b@HOST/",
        "https:HOST/stats.json",
        "https:/HOST/stats.json",
        " https://HOST/",
        "wss://HOST/",
        "ftp://HOST/",
        "data:text/plain,HOST",
        "",
    };
    for (const char* url : refused) {
        const std::string text = withHost(url);
        const auto result = checkFetchUrl(text, scopes);
        ASSERT_FALSE(result.has_value()) << text;
        EXPECT_EQ(result.error(), "url not allowed on the configured scope: " + text);
    }
}

TEST(FetchScope, DenyEntriesWinAndUnreadableEntriesFailClosed) {
    const CallScopes denying{.allow = {{{"url", "https://example.com"}}},
                             .deny = {{{"url", "https://example.com/private/*"}}}};
    EXPECT_TRUE(checkFetchUrl("https://example.com/public", denying).has_value());
    EXPECT_FALSE(checkFetchUrl("https://example.com/private/key", denying).has_value());

    const CallScopes brokenDeny{.allow = {{{"url", "https://example.com"}}},
                                .deny = {{{"url", "https://x/:id"}}}};
    EXPECT_FALSE(checkFetchUrl("https://example.com/", brokenDeny).has_value());
    const CallScopes brokenAllow{.allow = {{{"url", 5}}, {{"path", "*"}}, "https://*"}, .deny = {}};
    EXPECT_FALSE(checkFetchUrl("https://example.com/", brokenAllow).has_value());
    EXPECT_FALSE(checkFetchUrl("https://example.com/", CallScopes{}).has_value());
}

TEST(OpenerScope, OpensTheFourSchemesWithTheDefaultHandlerOnly) {
    const CallScopes scopes = scopesFor("plugin:opener|open_url", "opener");
    const struct {
        const char* url;
        const char* with;
        bool allowed;
    } cases[] = {
        {"https://example.com/a/b?c#d", nullptr, true},
        {"http://example.com", nullptr, true},
        {"mailto:someone@example.com", nullptr, true},
        {"tel:+10000000000", nullptr, true},
        {"file:///etc/passwd", nullptr, false},
        {"ftp://example.com/file", nullptr, false},
        {"javascript:alert(1)", nullptr, false},
        {"https:", nullptr, false},
        {"", nullptr, false},
        {"https://example.com", "firefox", false},
        {"mailto:someone@example.com", "", false},
    };
    for (const auto& [url, with, allowed] : cases) {
        SCOPED_TRACE(url);
        const auto program = with != nullptr ? std::optional<std::string_view>(with) : std::nullopt;
        const auto result = checkOpenUrl(url, program, scopes);
        ASSERT_EQ(result.has_value(), allowed);
        if (!allowed) {
            EXPECT_EQ(result.error(), "Not allowed to open url " + std::string(url));
        }
    }
}

TEST(OpenerScope, DenyEntriesWin) {
    const CallScopes scopes{.allow = {{{"url", "https://*"}}},
                            .deny = {{{"url", "https://*.evil.example/*"}}}};
    EXPECT_TRUE(checkOpenUrl("https://good.example/", std::nullopt, scopes).has_value());
    EXPECT_FALSE(checkOpenUrl("https://www.evil.example/x", std::nullopt, scopes).has_value());
}

} // namespace
} // namespace launcher::bridge
