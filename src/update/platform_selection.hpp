// Choosing the package entry of a manifest for the running platform.
#pragma once

#include "update/manifest.hpp"
#include "update/updater_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update {

struct PlatformIdentity {
    std::string osName;
    std::string arch;
    std::optional<std::string> installerName; // absent when the packaging is unknown
    std::optional<std::string> targetOverride;
};

// "<os>-<arch>-<installer>" (only with a known installer), then "<os>-<arch>".
std::vector<std::string> platformKeyCandidates(const PlatformIdentity& identity);

// The single package, or the entry under the override key, or the first candidate key present.
std::expected<ManifestPlatformEntry, UpdaterError> selectPackage(const UpdateManifest& manifest,
                                                                 const PlatformIdentity& identity);

} // namespace launcher::update
