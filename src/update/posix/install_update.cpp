// The Linux installation: the executable from the signed archive file is written beside the running
// one and renamed over it in one step (the running file, whatever it is called: through a link, its
// target), the old one kept beside it; then the new program is started with the launcher's
// arguments, and the launcher ends once the new one has shown its window, or puts the old one back
// when the new one cannot start. The update's folder with the archive is removed first, whatever
// happens. A program whose folder it cannot write is left to the package manager.
#include "encoding/utf8.hpp"
#include "platform/posix/file_replacement.hpp"
#include "platform/posix/spawn.hpp"
#include "update/file_removal.hpp"
#include "update/leftovers.hpp"
#include "update/package_format.hpp"
#include "update/posix/executable_archive.hpp"
#include "update/posix/previous_version.hpp"
#include "update/this_build.hpp"
#include "update/transfer_rules.hpp"
#include "update/update_installation.hpp"

#include <thread>

namespace launcher::update {

namespace {

// The first bytes of a program's file, to compare the new one with the running one.
constexpr std::size_t programHeaderSize = 64;

// What the executable's folder must allow, and the one line for when it does not.
std::optional<std::string> systemInstallNotice(const AvailableUpdate& update,
                                               const InstallServices& services) {
    const std::filesystem::path folder = update.executable.parent_path();
    const bool packaged = bundleType() == BundleType::Deb || bundleType() == BundleType::Rpm;
    if (!packaged && services.folderWritable && services.folderWritable(folder)) {
        return std::nullopt;
    }
    return update.appName + " " + update.version +
           " is available; the system's package manager installs it (" +
           encoding::pathToUtf8(update.executable) + " is not updated by the launcher)";
}

// The new version, a child process of ours.
class ChildProgram final : public StartedProgram {
public:
    explicit ChildProgram(int pid) : m_pid(pid) {}

    std::optional<int> ended() override {
        if (!m_status) {
            m_status = platform::childEnded(m_pid);
        }
        return m_status;
    }

private:
    int m_pid;
    std::optional<int> m_status;
};

} // namespace

std::optional<std::string> updateLeftToSystem(const AvailableUpdate& update,
                                              const InstallServices& services) {
    return systemInstallNotice(update, services);
}

ProgramStarter systemProgramStarter() {
    return [](const std::filesystem::path& program, const std::vector<std::string>& arguments)
               -> std::expected<std::unique_ptr<StartedProgram>, std::string> {
        const auto pid =
            platform::startChild({program.string(), arguments, platform::environmentWith({}), {}});
        if (!pid) {
            std::error_code error;
            if (pid.error() != platform::SpawnError::NotFound) {
                return std::unexpected("the system could not start it");
            }
            // The file is there, and yet not found: its interpreter is missing.
            return std::unexpected(std::filesystem::exists(program, error) ? "this system cannot run it"
                                                                           : "the program was not found");
        }
        return std::make_unique<ChildProgram>(*pid);
    };
}

namespace {

UpdaterError replaceError(const AvailableUpdate& update, const std::string& reason) {
    return {UpdaterErrorKind::Io,
            "failed to replace " + encoding::pathToUtf8(update.executable) + ": " + reason};
}

// The archive's executable, written beside the running program and renamed over it.
std::expected<void, UpdaterError> replaceProgram(const DownloadedPackage& package,
                                                 const AvailableUpdate& update,
                                                 const InstallServices& services) {
    const auto start = fileStart(package.file);
    if (!start) {
        return std::unexpected(start.error());
    }
    if (!isGzip(*start)) {
        const auto format = recognisePackage(*start);
        if (!format) {
            return std::unexpected(format.error());
        }
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::InvalidFormat, "the Linux program cannot be updated with " +
                                                              std::string(windowsPackageName(*format))});
    }
    if (systemInstallNotice(update, services)) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Io,
                         "the folder of " + encoding::pathToUtf8(update.executable) + " cannot be written"});
    }
    auto replacement = platform::FileReplacement::begin(update.executable);
    if (!replacement) {
        return std::unexpected(replaceError(update, replacement.error()));
    }
    const std::string name(archivedProgramName);
    auto extracted = extractExecutable(
        package.file, name, maxPackageSize,
        [&](std::span<const std::uint8_t> block, std::uint64_t offset) -> std::expected<void, UpdaterError> {
            if (auto written = replacement->writeAt(block, offset); !written) {
                return std::unexpected(replaceError(update, written.error()));
            }
            return {};
        });
    if (!extracted) {
        return extracted;
    }
    const auto header = fileStart(replacement->temporaryPath(), programHeaderSize);
    const auto running = fileStart("/proc/self/exe", programHeaderSize);
    if (!header || !running || !isProgramLike(*header, *running)) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Archive,
                                            "the archive's " + name + " is not a program for this machine"});
    }
    if (auto kept = keepPreviousVersion(update.executable); !kept) {
        return std::unexpected(replaceError(update, kept.error()));
    }
    // Given the old program's mode, synced and renamed over it.
    if (auto replaced = replacement->commit(); !replaced) {
        releasePreviousVersion(update.executable);
        return std::unexpected(replaceError(update, replaced.error()));
    }
    return {};
}

UpdaterError notStarted(const AvailableUpdate& update, const std::string& reason) {
    std::string message = "the new version " + encoding::pathToUtf8(update.executable) + " " + reason;
    if (auto restored = restorePreviousVersion(update.executable); !restored) {
        message += "; the previous version could not be put back: " + restored.error();
    } else {
        message += "; the previous version was put back";
    }
    return {UpdaterErrorKind::InstallerStart, std::move(message)};
}

// Starts the new version and waits until it has shown its window (it has then removed the kept
// previous version), it has ended, or the grace has passed; then ends the launcher, unless the
// new version ended before it showed its window.
std::expected<void, UpdaterError> startNewVersion(const AvailableUpdate& update, InstallServices& services) {
    std::vector<std::string> arguments;
    if (update.processArgs.size() > 1) {
        arguments.assign(update.processArgs.begin() + 1, update.processArgs.end());
    }
    auto started = services.startProgram(update.executable, arguments);
    if (!started) {
        return std::unexpected(notStarted(update, "could not be started: " + started.error()));
    }
    const std::filesystem::path kept = previousVersionPath(update.executable);
    const auto stillKept = [&kept] {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(kept, error));
    };
    const auto deadline = std::chrono::steady_clock::now() + services.startGrace;
    while (stillKept() && std::chrono::steady_clock::now() < deadline) {
        if (const auto status = (*started)->ended()) {
            // It may have shown its window and been closed since.
            if (!stillKept()) {
                break;
            }
            return std::unexpected(notStarted(update, "ended with status " + std::to_string(*status) +
                                                          " before it showed its window"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (update.beforeExit) {
        update.beforeExit();
    }
    services.exitProcess(0);
    return {};
}

} // namespace

std::expected<void, UpdaterError> installUpdate(const DownloadedPackage& package,
                                                const AvailableUpdate& update, InstallServices& services) {
    auto replaced = replaceProgram(package, update, services);
    // The archive is of no more use: nothing of the update stays in the temporary directory.
    discardFile(package.file);
    discardEmptyFolder(package.file.parent_path());
    if (!replaced) {
        return replaced;
    }
    return startNewVersion(update, services);
}

} // namespace launcher::update
