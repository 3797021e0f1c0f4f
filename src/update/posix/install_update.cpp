// The Linux installation: the executable from the signed archive is written beside the running one
// and renamed over it in one step, then the new program is started with the launcher's arguments and
// the launcher ends. A program whose folder it cannot write is left to the package manager.
#include "encoding/utf16.hpp"
#include "encoding/utf8_path.hpp"
#include "platform/posix/hive_file.hpp"
#include "platform/posix/windows_command_line.hpp"
#include "update/bundle_type.hpp"
#include "update/hand_over.hpp"
#include "update/package_format.hpp"
#include "update/posix/executable_archive.hpp"
#include "update/transfer_rules.hpp"
#include "update/update_installation.hpp"

#include <fstream>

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

// The first bytes of the running program's file, to compare the new one with.
std::vector<std::uint8_t> runningProgramHeader() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::vector<std::uint8_t> header(64);
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    header.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return header;
}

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

std::expected<void, UpdaterError> installUpdate(std::span<const std::uint8_t> package,
                                                const AvailableUpdate& update, InstallServices& services) {
    if (!isGzip(package)) {
        const auto format = recognisePackage(package);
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
    const std::string name = encoding::pathToUtf8(update.executable.filename());
    auto executable = executableFromArchive(package, name, maxPackageSize);
    if (!executable) {
        return std::unexpected(std::move(executable.error()));
    }
    if (!isProgramLike(*executable, runningProgramHeader())) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Archive,
                                            "the archive's " + name + " is not a program for this machine"});
    }
    // A temporary file beside the program, written, given its mode, synced and renamed over it.
    const std::string_view content(reinterpret_cast<const char*>(executable->data()), executable->size());
    if (auto replaced = platform::replaceFileAtomically(update.executable, content); !replaced) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Io,
                                            "failed to replace " + encoding::pathToUtf8(update.executable) +
                                                ": " + replaced.error()});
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
