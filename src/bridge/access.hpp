// The permission check run before a facility sees a call, and the scopes admitted calls carry.
#pragma once

#include "config/permission_set.hpp"

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::bridge {

// Names of facility calls start with this; every other name is one of the program's own commands.
inline constexpr std::string_view facilityPrefix = "plugin:";

// The text a refused call is answered with.
std::string notAllowedText(std::string_view name);

// Whether `pageUrl` lies on one of `origins` ("tarvel://localhost", "http://localhost:1420").
// Scheme and host compare without case; a default port written out equals no port.
bool isOnOrigin(std::string_view pageUrl, std::span<const std::string> origins);

// The grants that admit `name` for the caller, or the refusal text. Names that do not begin with
// "plugin:" are the program's own commands: they are not checked and are admitted with no grants.
std::expected<std::vector<Grant>, std::string>
checkAccess(std::string_view name, std::string_view windowLabel, std::string_view webviewLabel,
            std::string_view pageUrl, const PermissionSet& permissions,
            std::span<const std::string> assetOrigins);

// The scope entries an admitted call may use: those of the grant scopes its grants name (each
// once, in the grants' order), followed by the facility-wide ones.
struct CallScopes {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

CallScopes gatherScopes(const PermissionSet& permissions, std::string_view facility,
                        std::span<const Grant> grants);

} // namespace launcher::bridge
