// What the page may call, fixed at build time: which facility operations each window may call and
// which URLs the fetch and opener facilities may reach.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Where a calling page must come from: the asset origin (local), or a URL matching a pattern.
enum class ContextKind : std::uint8_t { Local, Remote };

struct ExecutionContext {
    ContextKind kind = ContextKind::Local;
    std::string urlPattern; // remote only

    bool operator==(const ExecutionContext&) const = default;
};

// One entry for one operation. A grant applies to a caller when its context matches and some
// window pattern matches the window label or some web-view pattern matches the web-view label.
struct Grant {
    std::vector<std::string> windows;  // glob patterns over window labels
    std::vector<std::string> webviews; // glob patterns over web-view labels
    ExecutionContext context;
    std::optional<std::uint32_t> scope; // number of a grant scope in PermissionSet::scopes

    bool operator==(const Grant&) const = default;
};

// Scope entries are JSON objects whose meaning belongs to their facility ({"url": ...} here).
struct ScopeList {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct PermissionSet {
    // Operation name ("plugin:window|close") to its grants; each grant names its own context.
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;
    std::map<std::string, std::vector<Grant>, std::less<>> denied;
    std::map<std::uint32_t, ScopeList> scopes;
    // Facility name to the scope applied to every call of that facility.
    std::map<std::string, ScopeList, std::less<>> facilityScopes;
};

// The table for a launcher whose feeds live on `webHost`.
PermissionSet makePermissionSet(std::string_view webHost);

// The compiled-in table (for the build's launcher web host). Built on first use; never changes.
const PermissionSet& permissionSet();

} // namespace launcher
