#include "update/self_updater.hpp"

#include "update/this_build.hpp"

namespace launcher::update {

std::string SelfUpdater::target() const {
    // Without an override this is the system name alone, with no architecture, unlike the keys
    // used to select a package.
    return targetOverride.value_or(osName);
}

PlatformIdentity SelfUpdater::platformIdentity() const {
    PlatformIdentity identity{osName, arch, std::nullopt, targetOverride};
    // A bundle type without an installer name leaves the field empty, so only the "<os>-<arch>"
    // key is tried.
    if (const auto name = installerName(bundleType)) {
        identity.installerName = std::string(*name);
    }
    return identity;
}

FeedValues SelfUpdater::feedValues() const {
    return {currentVersion.toString(), target(), arch, std::string(bundleTypeName(bundleType))};
}

ApplicationIdentity runningApplication(std::string productName, std::string version,
                                       std::vector<std::string> processArgs,
                                       std::expected<std::filesystem::path, std::string> executablePath,
                                       std::function<void()> beforeExit) {
    // The bundle type, system and architecture come from the running program itself; the rest is
    // handed in by the caller. A failed executable path is carried along and reported by
    // makeSelfUpdater().
    return {std::move(productName),      std::move(version),           std::move(processArgs),
            std::move(executablePath),   std::move(beforeExit),        bundleType(),
            std::string(targetOsName()), std::string(targetArchName())};
}

std::expected<SelfUpdater, UpdaterError> makeSelfUpdater(const UpdaterSettings& settings,
                                                         ApplicationIdentity application) {
    if (settings.endpoints.empty()) {
        return std::unexpected(UpdaterError::noEndpoints());
    }
    if (!application.executablePath) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Io, application.executablePath.error()});
    }
    // Refers into `application`, whose path is never moved from, so it stays valid for the
    // assignments at the end.
    const std::filesystem::path& executable = *application.executablePath;
    // A bare file name has no parent, and a root such as "/" is its own parent; neither gives a
    // folder to install into.
    if (!executable.has_parent_path() || executable.parent_path() == executable) {
        return std::unexpected(UpdaterError::noExtractPath());
    }
    auto current = parseVersion(application.version);
    if (!current) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Settings, current.error()});
    }
    SelfUpdater updater;
    updater.currentVersion = std::move(*current);
    updater.appName = std::move(application.productName);
    updater.settings = settings;
    updater.osName = std::move(application.osName);
    updater.arch = std::move(application.arch);
    updater.bundleType = application.bundleType;
    updater.processArgs = std::move(application.processArgs);
    updater.beforeExit = std::move(application.beforeExit);
    updater.executable = executable;
    updater.extractFolder = executable.parent_path();
    return updater;
}

std::expected<std::optional<AvailableUpdate>, UpdaterError>
evaluateRelease(const SelfUpdater& updater, const UpdateManifest& manifest, nlohmann::json rawJson) {
    // Selected before the versions are compared, so a manifest without this platform is an error
    // even when its version is not newer.
    auto entry = selectPackage(manifest, updater.platformIdentity());
    if (!entry) {
        return std::unexpected(entry.error());
    }
    // The argument orders differ: the comparator takes the current version first, isNewer() the
    // offered one. A comparator replaces the default rule entirely, so it can also accept an older
    // version.
    const bool wanted = updater.versionComparator
                            ? updater.versionComparator(updater.currentVersion, manifest.version)
                            : isNewer(manifest.version, updater.currentVersion);
    if (!wanted) {
        return std::nullopt;
    }
    AvailableUpdate update;
    update.currentVersion = updater.currentVersion.toString();
    update.version = manifest.version.toString();
    update.date = manifest.pubDate;
    update.body = manifest.notes;
    // `entry` is this function's own copy, so moving out of it leaves the manifest intact.
    update.downloadUrl = std::move(entry->url);
    update.signature = std::move(entry->signature);
    update.target = updater.target();
    update.rawJson = std::move(rawJson);
    update.settings = updater.settings;
    update.headers = updater.headers;
    update.proxy = updater.proxy;
    update.noProxy = updater.noProxy;
    update.appName = updater.appName;
    update.processArgs = updater.processArgs;
    update.beforeExit = updater.beforeExit;
    update.executable = updater.executable;
    return update;
}

} // namespace launcher::update
