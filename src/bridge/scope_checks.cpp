/*
 * Decides whether a call may fetch or open a URL by testing it against the deny and allow entries
 * of the call's scopes. Both checks read an entry's text through the same helper and differ in the
 * matching: fetch parses the URL and compares it part by part, open matches the raw text with a
 * glob. A matching deny entry wins over the allow list, and an empty allow list refuses.
 */
#include "bridge/scope_checks.hpp"

#include "bridge/glob.hpp"
#include "bridge/url_pattern.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace launcher::bridge {

namespace {

// The pointer refers into `entry`, so it is valid only while the entry lives unchanged. Null means
// there is no string under "url".
const std::string* entryUrl(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return nullptr;
    }
    const auto url = entry.find("url");
    return url != entry.end() && url->is_string() ? url->get_ptr<const std::string*>() : nullptr;
}

// An entry that cannot be read never allows and always denies: a broken deny entry must not open
// the scope.
enum class Unreadable : std::uint8_t { Matches, DoesNotMatch };

bool fetchEntryMatches(const nlohmann::json& entry, const StrictUrl& url, Unreadable unreadable) {
    const std::string* text = entryUrl(entry);
    const auto pattern = text ? UrlPattern::parse(*text) : std::nullopt;
    // A missing text and a pattern that does not parse end up alike; the caller's list decides
    // which answer is the cautious one.
    if (!pattern) {
        return unreadable == Unreadable::Matches;
    }
    return pattern->matches(url);
}

bool openEntryMatches(const nlohmann::json& entry, std::string_view url, Unreadable unreadable) {
    const std::string* text = entryUrl(entry);
    if (!text) {
        return unreadable == Unreadable::Matches;
    }
    return globMatch(*text, url);
}

} // namespace

std::expected<StrictUrl, std::string> checkFetchUrl(std::string_view url, const CallScopes& scopes) {
    const auto refusal = [url] {
        return std::unexpected("url not allowed on the configured scope: " + std::string(url));
    };
    // A URL that does not parse is refused before the entries are looked at, so they are matched
    // against normalised URLs only.
    const auto parsed = parseStrictUrl(url);
    if (!parsed) {
        return refusal();
    }
    const bool denied = std::ranges::any_of(scopes.deny, [&](const nlohmann::json& entry) {
        return fetchEntryMatches(entry, *parsed, Unreadable::Matches);
    });
    const bool allowed = std::ranges::any_of(scopes.allow, [&](const nlohmann::json& entry) {
        return fetchEntryMatches(entry, *parsed, Unreadable::DoesNotMatch);
    });
    if (denied || !allowed) {
        return refusal();
    }
    return *parsed;
}

std::expected<void, std::string> checkOpenUrl(std::string_view url, std::optional<std::string_view> with,
                                              const CallScopes& scopes) {
    const bool denied = std::ranges::any_of(scopes.deny, [&](const nlohmann::json& entry) {
        return openEntryMatches(entry, url, Unreadable::Matches);
    });
    // Naming a program, even with an empty name, skips the allow list, so the call is refused
    // whatever the entries say.
    const bool allowed = !with && std::ranges::any_of(scopes.allow, [&](const nlohmann::json& entry) {
        return openEntryMatches(entry, url, Unreadable::DoesNotMatch);
    });
    if (denied || !allowed) {
        return std::unexpected("Not allowed to open url " + std::string(url));
    }
    return {};
}

} // namespace launcher::bridge
