// The release manifest the update feed answers with, in its two forms.
#pragma once

#include "update/publication_date.hpp"
#include "update/updater_error.hpp"
#include "update/version.hpp"

#include <expected>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>

namespace launcher::update {

struct ManifestPlatformEntry {
    std::string url; // absolute, normalised
    std::string signature;
};

using PlatformEntries = std::map<std::string, ManifestPlatformEntry>;

struct UpdateManifest {
    Version version;
    std::optional<std::string> notes;
    std::optional<PublicationDate> pubDate;
    // Per-platform form ("platforms" present), or the single package that serves every platform.
    std::variant<PlatformEntries, ManifestPlatformEntry> packages;
};

// Unknown keys are ignored and null counts as absent. Every failure is a manifest error.
std::expected<UpdateManifest, UpdaterError> parseManifest(const nlohmann::json& document);

} // namespace launcher::update
