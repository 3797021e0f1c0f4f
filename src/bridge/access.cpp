/*
 * Decides whether a page may make a facility call and collects the scope entries that go with it.
 * checkAccess first settles whether the page is local, then tests denials, then gathers the
 * matching allowances; a grant counts only if both its context and its window or webview labels
 * fit. The grants it returns are what gatherScopes takes to build the allow and deny lists.
 * Nothing is kept between calls.
 */
#include "bridge/access.hpp"

#include "bridge/glob.hpp"
#include "bridge/strict_url.hpp"
#include "bridge/url_pattern.hpp"

#include <algorithm>
#include <optional>

namespace launcher::bridge {

namespace {

bool anyGlobMatches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns,
                               [label](const std::string& pattern) { return globMatch(pattern, label); });
}

// Local and remote contexts exclude each other: a local page matches no URL pattern, even one that
// would cover its address. A page that is neither local nor parseable matches no context at all.
bool contextMatches(const ExecutionContext& context, bool local, const std::optional<StrictUrl>& page) {
    if (context.kind == ContextKind::Local) {
        return local;
    }
    if (local || !page) {
        return false;
    }
    // The pattern is parsed anew on each check, and one that does not parse matches nothing.
    const auto pattern = UrlPattern::parse(context.urlPattern);
    return pattern && pattern->matches(*page);
}

// One matching label of either sort is enough; a grant with both lists empty applies to nobody.
bool appliesTo(const Grant& grant, std::string_view windowLabel, std::string_view webviewLabel) {
    return anyGlobMatches(grant.webviews, webviewLabel) || anyGlobMatches(grant.windows, windowLabel);
}

} // namespace

std::string notAllowedText(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

bool isOnOrigin(std::string_view pageUrl, std::span<const std::string> origins) {
    const auto page = parseStrictUrl(pageUrl);
    // A URL without a host has no origin to compare, so it is refused before the list is searched.
    if (!page || !page->hasAuthority || page->host.empty()) {
        return false;
    }
    return std::ranges::any_of(origins, [&page](const std::string& origin) {
        const auto parsed = parseStrictUrl(origin);
        return parsed && parsed->hasAuthority && parsed->scheme == page->scheme &&
               parsed->host == page->host && parsed->port == page->port;
    });
}

// An empty list means the name is one of the program's own commands; an admitted facility call
// returns at least one grant.
std::expected<std::vector<Grant>, std::string>
checkAccess(std::string_view name, std::string_view windowLabel, std::string_view webviewLabel,
            std::string_view pageUrl, const PermissionSet& permissions,
            std::span<const std::string> assetOrigins) {
    if (!name.starts_with(facilityPrefix)) {
        return std::vector<Grant>{};
    }
    const bool local = isOnOrigin(pageUrl, assetOrigins);
    const std::optional<StrictUrl> page = local ? std::nullopt : parseStrictUrl(pageUrl);

    // Denials are tested first and one match is final, however many allowances would also fit.
    if (const auto denied = permissions.denied.find(name); denied != permissions.denied.end()) {
        const bool refused = std::ranges::any_of(denied->second, [&](const Grant& grant) {
            return contextMatches(grant.context, local, page) && appliesTo(grant, windowLabel, webviewLabel);
        });
        if (refused) {
            return std::unexpected(notAllowedText(name));
        }
    }

    std::vector<Grant> kept;
    if (const auto allowed = permissions.allowed.find(name); allowed != permissions.allowed.end()) {
        for (const Grant& grant : allowed->second) {
            if (contextMatches(grant.context, local, page) && appliesTo(grant, windowLabel, webviewLabel)) {
                kept.push_back(grant);
            }
        }
    }
    // A name without an entry and a name whose grants all fail to match get the same text, so the
    // caller cannot tell them apart.
    if (kept.empty()) {
        return std::unexpected(notAllowedText(name));
    }
    return kept;
}

CallScopes gatherScopes(const PermissionSet& permissions, std::string_view facility,
                        std::span<const Grant> grants) {
    CallScopes scopes;
    std::vector<std::uint32_t> seen;
    const auto append = [&scopes](const ScopeList& list) {
        scopes.allow.insert(scopes.allow.end(), list.allow.begin(), list.allow.end());
        scopes.deny.insert(scopes.deny.end(), list.deny.begin(), list.deny.end());
    };
    for (const Grant& grant : grants) {
        // Several grants can name the same scope. Grants with scopes 3, 3 and 5 append list 3
        // once, then list 5.
        if (!grant.scope || std::ranges::find(seen, *grant.scope) != seen.end()) {
            continue;
        }
        seen.push_back(*grant.scope);
        if (const auto list = permissions.scopes.find(*grant.scope); list != permissions.scopes.end()) {
            append(list->second);
        }
    }
    // Added even when no grant names a scope, and not checked against `seen`.
    if (const auto list = permissions.facilityScopes.find(facility);
        list != permissions.facilityScopes.end()) {
        append(list->second);
    }
    return scopes;
}

} // namespace launcher::bridge
