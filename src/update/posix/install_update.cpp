// The Linux installation: the executable from the signed archive file is written beside the running
// one and renamed over it in one step, then the new program is started with the launcher's
// arguments and the launcher ends. The update's folder with the archive is removed first, whatever
// happens. A program whose folder it cannot write is left to the package manager.
#include "encoding/utf16.hpp"
#include "encoding/utf8_path.hpp"
#include "platform/posix/file_replacement.hpp"
#include "platform/posix/windows_command_line.hpp"
#include "update/bundle_type.hpp"
#include "update/file_removal.hpp"
#include "update/hand_over.hpp"
#include "update/package_format.hpp"
#include "update/posix/executable_archive.hpp"
#include "update/transfer_rules.hpp"
#include "update/update_installation.hpp"

namespace launcher::update {

namespace {

std::string_view windowsPackageName(PackageFormat format) {
    switch (format) {
    case PackageFormat::Zip:
        return "a ZIP archive";
    case PackageFormat::Nsis:
        return "an NSIS installer";
    case PackageFormat::Msi:
        return "an MSI package";
    }
    return "a Windows package";
}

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

} // namespace

std::optional<std::string> updateLeftToSystem(const AvailableUpdate& update,
                                              const InstallServices& services) {
    return systemInstallNotice(update, services);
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
    const std::string name = encoding::pathToUtf8(update.executable.filename());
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
    // Given the old program's mode, synced and renamed over it.
    if (auto replaced = replacement->commit(); !replaced) {
        return std::unexpected(replaceError(update, replaced.error()));
    }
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
    std::vector<std::string> arguments;
    if (update.processArgs.size() > 1) {
        arguments.assign(update.processArgs.begin() + 1, update.processArgs.end());
    }
    HandOverServices handOverServices{services.starter, update.beforeExit, services.exitProcess};
    return handOver(update.executable, {update.executable, platform::joinWindowsCommandLine(arguments)},
                    handOverServices, HandOverTarget::NewVersion);
}

} // namespace launcher::update
