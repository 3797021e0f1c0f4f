// The updater's per-use object and the positive result of a check.
#pragma once

#include "net/http_header.hpp"
#include "update/bundle_type.hpp"
#include "update/feed_url.hpp"
#include "update/manifest.hpp"
#include "update/platform_selection.hpp"
#include "update/updater_error.hpp"
#include "update/updater_settings.hpp"
#include "update/version.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace launcher::update {

using net::HeaderList;

// Decides whether a release is to be installed; replaces the precedence rule when set.
using VersionComparator = std::function<bool(const Version& current, const Version& release)>;

struct SelfUpdater {
    Version currentVersion;
    std::string appName;
    UpdaterSettings settings;
    HeaderList headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    bool noProxy = false;
    std::optional<std::string> targetOverride;
    VersionComparator versionComparator;
    std::string osName;
    std::string arch;
    BundleType bundleType = BundleType::Unknown;
    std::vector<std::string> processArgs; // program path first
    std::function<void()> beforeExit;
    std::filesystem::path executable; // the running program
    std::filesystem::path extractFolder;

    // The override when set, else the OS name.
    std::string target() const;
    PlatformIdentity platformIdentity() const;
    FeedValues feedValues() const;
};

// What the running application tells the updater about itself.
struct ApplicationIdentity {
    std::string productName;
    std::string version;
    std::vector<std::string> processArgs;
    std::expected<std::filesystem::path, std::string> executablePath;
    std::function<void()> beforeExit;
    BundleType bundleType = BundleType::Unknown;
    std::string osName;
    std::string arch;
};

// This executable's bundle type, OS and architecture, with the caller's other values.
ApplicationIdentity runningApplication(std::string productName, std::string version,
                                       std::vector<std::string> processArgs,
                                       std::expected<std::filesystem::path, std::string> executablePath,
                                       std::function<void()> beforeExit);

std::expected<SelfUpdater, UpdaterError> makeSelfUpdater(const UpdaterSettings& settings,
                                                         ApplicationIdentity application);

struct AvailableUpdate {
    std::string currentVersion;
    std::string version;
    std::optional<PublicationDate> date;
    std::optional<std::string> body;
    std::string downloadUrl;
    std::string signature;
    std::string target;
    nlohmann::json rawJson;
    UpdaterSettings settings;
    HeaderList headers;
    std::optional<std::string> proxy;
    bool noProxy = false;
    std::string appName;
    std::vector<std::string> processArgs;
    std::function<void()> beforeExit;
    std::filesystem::path executable; // the running program, which a Linux update replaces
};

// Picks the package entry (even when the release turns out not to be newer, so a manifest
// without this platform is reported), then decides: no update, or the update to offer.
std::expected<std::optional<AvailableUpdate>, UpdaterError>
evaluateRelease(const SelfUpdater& updater, const UpdateManifest& manifest, nlohmann::json rawJson);

} // namespace launcher::update
