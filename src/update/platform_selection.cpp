/*
 * Picks the one package entry of a manifest that suits the running platform. A manifest with a
 * single package answers at once, whatever the platform. Otherwise an override key is looked up on
 * its own, and without an override the candidate keys are tried from the most specific to the
 * plainest. A failed search ends in an error that names the keys tried.
 */
#include "update/platform_selection.hpp"

namespace launcher::update {

std::vector<std::string> platformKeyCandidates(const PlatformIdentity& identity) {
    std::vector<std::string> keys;
    const std::string base = identity.osName + "-" + identity.arch;
    // With "linux", "x86_64" and "deb" the keys are "linux-x86_64-deb", then "linux-x86_64"; the
    // order is the order of preference.
    if (identity.installerName) {
        keys.push_back(base + "-" + *identity.installerName);
    }
    keys.push_back(base);
    return keys;
}

std::expected<ManifestPlatformEntry, UpdaterError> selectPackage(const UpdateManifest& manifest,
                                                                 const PlatformIdentity& identity) {
    if (const auto* single = std::get_if<ManifestPlatformEntry>(&manifest.packages)) {
        return *single;
    }
    const auto& platforms = std::get<PlatformEntries>(manifest.packages);
    // An override is final: when its key is absent, the candidates are not tried.
    if (identity.targetOverride) {
        const auto it = platforms.find(*identity.targetOverride);
        if (it == platforms.end()) {
            return std::unexpected(UpdaterError{UpdaterErrorKind::PlatformMissing,
                                                "the platform `" + *identity.targetOverride +
                                                    "` was not found in the response `platforms` object"});
        }
        return it->second;
    }
    const std::vector<std::string> candidates = platformKeyCandidates(identity);
    std::string listed;
    for (const std::string& key : candidates) {
        if (const auto it = platforms.find(key); it != platforms.end()) {
            return it->second;
        }
        listed += (listed.empty() ? "\"" : ", \"") + key + "\"";
    }
    return std::unexpected(UpdaterError{UpdaterErrorKind::PlatformMissing,
                                        "none of the fallback platforms [" + listed +
                                            "] were found in the response `platforms` object"});
}

} // namespace launcher::update
