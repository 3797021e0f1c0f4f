/*
 * Judges a feed by running the launcher's update steps in order and stopping at the first that
 * fails: settings, endpoint check, update check, download, then a look at the package where the
 * launcher would install it. The check and the download report through callbacks; judge waits for
 * each on a future, so the steps stay in sequence. Step failures pass through failed, which puts
 * the step's name into the Verdict. installationOf reads the downloaded file, so the temporary
 * folder has to outlive it.
 */
#include "launcher_verdict.hpp"

#include "config/launcher_config.hpp"
#include "runtime/worker_pool.hpp"
#include "update/package_download.hpp"
#include "update/package_format.hpp"
#include "update/posix/executable_archive.hpp"
#include "update/this_build.hpp"
#include "update/transfer_rules.hpp"
#include "update/update_check.hpp"
#include "update/update_task.hpp"

#include <cstdlib>
#include <future>

namespace launcher::feedcheck {

namespace {

using update::UpdaterError;
using update::UpdaterErrorKind;

// The launcher's report of a failure, as it writes it on standard error.
Verdict failed(std::string_view place, UpdaterError error) {
    return {false, "the launcher would report: " + update::failureReport({place, std::move(error)})};
}

// What the installation would take from the package, or the error it would stop at.
std::expected<std::string, UpdaterError> installationOf(const Player& player,
                                                        const std::filesystem::path& file) {
    // One limit serves the package, the archived program and this tool's own file, so the two
    // program headers compared at the end are cut at the same length.
    constexpr std::size_t programHeaderSize = 64;
    const auto start = update::fileStart(file, programHeaderSize);
    if (!start) {
        return std::unexpected(start.error());
    }
    // A Windows package is recognised by its first bytes alone. The name returned here becomes the
    // tail of the verdict's text.
    if (player.osName == "windows") {
        const auto format = update::recognisePackage(*start);
        if (!format) {
            return std::unexpected(format.error());
        }
        return std::string(update::windowsPackageName(*format));
    }
    // Linux takes only gzip. A recognised package of another format gets an error that names it,
    // while an unrecognised file keeps the recogniser's own error.
    if (!update::isGzip(*start)) {
        const auto format = update::recognisePackage(*start);
        if (!format) {
            return std::unexpected(format.error());
        }
        return std::unexpected(UpdaterError{UpdaterErrorKind::InvalidFormat,
                                            "the Linux program cannot be updated with " +
                                                std::string(update::windowsPackageName(*format))});
    }
    std::vector<std::uint8_t> header;
    auto extracted = update::extractExecutable(
        file, update::archivedProgramName, update::maxPackageSize,
        [&](std::span<const std::uint8_t> block, std::uint64_t offset) -> std::expected<void, UpdaterError> {
            // Joins a header that is split over blocks. With blocks of 40 and 100 bytes, the first
            // gives 40 and the second, at offset 40, gives min(100, 24) = 24, which makes 64. The
            // condition also keeps the subtraction from wrapping below zero. Bytes past the header
            // are not kept.
            if (offset < programHeaderSize) {
                const std::size_t wanted = std::min<std::size_t>(block.size(), programHeaderSize - offset);
                header.resize(offset);
                header.insert(header.end(), block.begin(),
                              block.begin() + static_cast<std::ptrdiff_t>(wanted));
            }
            return {};
        });
    if (!extracted) {
        return std::unexpected(extracted.error());
    }
    // This tool is a program of the machine the Linux launcher is built for.
    const auto running = update::fileStart("/proc/self/exe", programHeaderSize);
    if (!running || !update::isProgramLike(header, *running)) {
        return std::unexpected(UpdaterError{
            UpdaterErrorKind::Archive, "the archive's tarvel-launcher is not a program for this machine"});
    }
    return std::string("the program from a Linux archive");
}

// Owns a uniquely named folder and removes it with its contents at the end of the scope. An empty
// path means that it could not be made, which the user of this type has to test.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "feed-check-XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer, so pattern holds the real
        // name only after the call.
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~TemporaryFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

Verdict judge(net::HttpClient& http, const Player& player, const std::string& fromVersion,
              const std::string& endpoint) {
    auto settings = update::parseUpdaterSettings(makeUpdaterConfig());
    if (!settings) {
        return failed("build", std::move(settings.error()));
    }
    // Replaces the configured endpoints, and does so before the security check, so that the check
    // judges the address actually used.
    settings->endpoints = {endpoint};
    if (auto secure = update::checkEndpointsSecure(*settings); !secure) {
        return failed("build", std::move(secure.error()));
    }
    // Declared ahead of the check and the download, so it is destroyed after their results and the
    // package file lasts until it has been examined.
    const TemporaryFolder folder;
    if (folder.path.empty()) {
        return {false, "could not make a temporary folder"};
    }
    // Describes the player's launcher, not this tool: version, bundle type and system come from
    // the arguments. Only the architecture is taken from this build.
    update::ApplicationIdentity application{launcherConfig().productName,
                                            fromVersion,
                                            {},
                                            folder.path / "tarvel-launcher",
                                            {},
                                            player.bundleType,
                                            player.osName,
                                            std::string(update::targetArchName())};
    auto updater = update::makeSelfUpdater(*settings, std::move(application));
    if (!updater) {
        return failed("build", std::move(updater.error()));
    }
    // The release's version as the check read it, for the report of a version that is not newer.
    auto offered = std::make_shared<std::optional<update::Version>>();
    // Answers with isNewer and records the release's version on the way, because a result without
    // an update carries none. The lambda holds its own share of the pointer, as it moves away with
    // the updater while judge still reads the value.
    updater->versionComparator = [offered](const update::Version& current, const update::Version& release) {
        *offered = release;
        return update::isNewer(release, current);
    };
    // Taken now because the updater is moved into the check below.
    const std::string current = updater->currentVersion.toString();

    // The callback refers to this local promise, and get keeps judge from returning before a
    // result is set. The callback must come exactly once: without it get would wait forever, and a
    // second set_value would throw.
    std::promise<update::CheckResult> checked;
    update::checkForUpdate(http, std::move(*updater),
                           [&checked](update::CheckResult result) { checked.set_value(std::move(result)); });
    update::CheckResult check = checked.get_future().get();
    if (!check) {
        return failed("check", std::move(check.error()));
    }
    // Success without an update. With 1.0.2 on both sides the text says that 1.0.2 is not newer
    // than 1.0.2; if the comparator was never asked, offered is still empty and "no version" is
    // shown.
    if (!*check) {
        const std::string version = *offered ? (*offered)->toString() : "no version";
        return {false, "the feed offers " + version + ", which is not newer than " + current +
                           ": no launcher would update"};
    }
    // Refers into check, which must therefore stay unchanged until the final text is built.
    const update::AvailableUpdate& available = **check;

    std::promise<std::expected<update::DownloadedPackage, UpdaterError>> downloaded;
    update::downloadPackage(http, runtime::WorkerPool::shared(), available, folder.path, {},
                            [&downloaded](std::expected<update::DownloadedPackage, UpdaterError> package) {
                                downloaded.set_value(std::move(package));
                            });
    auto package = downloaded.get_future().get();
    if (!package) {
        return failed("download", std::move(package.error()));
    }
    auto installation = installationOf(player, package->file);
    if (!installation) {
        return failed("install", std::move(installation.error()));
    }
    return {true, "would update " + available.currentVersion + " → " + available.version + " with " +
                      *installation};
}

} // namespace launcher::feedcheck
