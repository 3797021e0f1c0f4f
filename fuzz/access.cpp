// The permission check and the matchers under it: strict URL parsing, URL patterns and label globs.
#include "bridge/access.hpp"

#include "bridge/glob.hpp"
#include "bridge/strict_url.hpp"
#include "bridge/url_pattern.hpp"
#include "fuzz_check.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

using namespace launcher;

// A glob that matches exactly `text`: each character that has a meaning in a class of its own.
std::string literalGlob(std::string_view text) {
    std::string glob;
    for (const char c : text) {
        if (c == '*' || c == '?' || c == '[') {
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

void checkUrl(std::string_view text) {
    const auto url = bridge::parseStrictUrl(text);
    if (!url) {
        return;
    }
    // What the parser writes, it reads back as the same URL.
    const std::string written = url->serialize();
    const auto again = bridge::parseStrictUrl(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->serialize() == written);
    FUZZ_CHECK(again->origin() == url->origin());

    // The URL written as a pattern matches the URL, when the pattern syntax leaves it literal.
    const bool literal = written.find_first_of("*(){}+\\") == std::string::npos &&
                         url->path.find(':') == std::string::npos && url->username.empty() &&
                         url->password.empty() && !url->host.empty();
    if (const auto pattern = bridge::UrlPattern::parse(written); pattern && literal) {
        FUZZ_CHECK(pattern->matches(*url));
    }
}

void checkGlob(std::string_view pattern, std::string_view text) {
    (void)bridge::globMatch(pattern, text);
    FUZZ_CHECK(bridge::globMatch("*", text));
    const std::string literal = literalGlob(text);
    FUZZ_CHECK(bridge::globMatch(literal, text));
    // (The "/" keeps a broken UTF-8 sequence at the end of `text` from joining what follows.)
    FUZZ_CHECK(bridge::globMatch(literal + "*", std::string(text) + "/" + std::string(pattern)));
}

void checkAccessRules(const PermissionSet& permissions, std::string_view name, std::string_view window,
                      std::string_view webview, std::string_view pageUrl) {
    static const std::array<std::string, 2> assetOrigins{"tarvel://localhost", "http://localhost:1420"};
    const auto grants = bridge::checkAccess(name, window, webview, pageUrl, permissions, assetOrigins);
    if (!name.starts_with("plugin:")) {
        FUZZ_CHECK(grants.has_value() && grants->empty());
        return;
    }
    if (!grants) {
        FUZZ_CHECK(grants.error() == bridge::notAllowedText(name));
        return;
    }
    // Every grant is the table's own, for this name; this table grants only `main` on the asset origin.
    const auto allowed = permissions.allowed.find(name);
    FUZZ_CHECK(allowed != permissions.allowed.end());
    FUZZ_CHECK(!grants->empty());
    for (const Grant& grant : *grants) {
        FUZZ_CHECK(std::ranges::find(allowed->second, grant) != allowed->second.end());
    }
    FUZZ_CHECK(window == "main");
    FUZZ_CHECK(bridge::isOnOrigin(pageUrl, assetOrigins));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PermissionSet permissions = makePermissionSet("launcher.tarvel.invalid");
    FuzzedDataProvider input(data, size);
    std::string name = input.ConsumeRandomLengthString(64);
    if (input.ConsumeBool() && !permissions.allowed.empty()) {
        // A name the table knows, so that the grants themselves are tried.
        auto known = permissions.allowed.begin();
        std::advance(known, input.ConsumeIntegralInRange<std::size_t>(0, permissions.allowed.size() - 1));
        name = known->first;
    }
    const std::string window = input.ConsumeRandomLengthString(16);
    const std::string webview = input.ConsumeRandomLengthString(16);
    const std::string pattern = input.ConsumeRandomLengthString(128);
    const std::string url = input.ConsumeRemainingBytesAsString();

    checkUrl(url);
    checkUrl(pattern);
    checkGlob(pattern, url);
    checkGlob(window, webview);
    checkAccessRules(permissions, name, window, webview, url);

    if (const auto parsedPattern = bridge::UrlPattern::parse(pattern)) {
        if (const auto parsedUrl = bridge::parseStrictUrl(url)) {
            (void)parsedPattern->matches(*parsedUrl);
        }
    }
    return 0;
}
