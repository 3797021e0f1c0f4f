// Windows' Internet proxy settings read as curl's proxy and exceptions.
#include "platform/win32/proxy_list.hpp"

#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

TEST(ProxyFromInternetSettings, ChoosesTheSchemesServerThenOneForAllThenSocks) {
    struct Case {
        std::string_view proxies;
        std::string_view scheme;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"proxy.corp:8080", "https", "proxy.corp:8080"},
        {"http=web:80;https=secure:443;socks=sock:1080", "https", "secure:443"},
        {"http=web:80;https=secure:443", "http", "web:80"},
        {"HTTPS=secure:443 ftp=files:21", "https", "secure:443"},
        {"http=web:80;all:3128", "https", "all:3128"},
        {"http=web:80;socks=sock:1080", "https", "socks4://sock:1080"},
        {"http=web:80", "https", std::nullopt},
        {"https=", "https", std::nullopt},
        {"", "https", std::nullopt},
        {" ; ", "https", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto setting = proxyFromInternetSettings(c.proxies, "", c.scheme);
        EXPECT_EQ(setting ? std::optional(setting->proxy) : std::nullopt, c.expected) << c.proxies;
    }
}

TEST(ProxyFromInternetSettings, KeepsTheExceptionsCurlCanExpress) {
    // Semicolons and commas both separate exceptions. 10.* fixes one octet and becomes a /8
    // network, 192.168.* fixes two and becomes a /16. <local>, web*.example and 1.2.3.4.* are left
    // out of the result.
    const auto setting = proxyFromInternetSettings(
        "proxy:8080", "*.corp.example; intranet;10.*;192.168.*,<local>;web*.example;1.2.3.4.*", "https");
    ASSERT_TRUE(setting.has_value());
    EXPECT_EQ(setting->noProxy, ".corp.example,intranet,10.0.0.0/8,192.168.0.0/16");
    EXPECT_EQ(proxyFromInternetSettings("proxy:8080", "*", "https")->noProxy, "*");
}

} // namespace
} // namespace launcher::platform
