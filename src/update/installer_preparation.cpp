#include "update/installer_preparation.hpp"

#include "encoding/utf8.hpp"
#include "update/file_removal.hpp"
#include "update/package_format.hpp"

#include <random>

namespace launcher::update {

namespace {

UpdaterError ioError(const std::string& what, const std::filesystem::path& path,
                     const std::error_code& error) {
    return {UpdaterErrorKind::Io, what + " " + encoding::pathToUtf8(path) + ": " + error.message()};
}

// The distribution includes its upper bound, hence size minus one. With 62 characters in 6 places
// there are about 56.8 billion suffixes, so a clash is rare.
std::string randomSuffix() {
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += alphabet[pick(device)];
    }
    return suffix;
}

} // namespace

InstallRequest installRequestFor(const AvailableUpdate& update, std::optional<std::string> systemRoot) {
    // The values are matched to the members of InstallRequest by position, so a change of order
    // there has to be repeated here.
    return {
        update.appName,     update.version,       update.settings.installMode, update.settings.installerArgs,
        update.processArgs, std::move(systemRoot)};
}

std::expected<std::filesystem::path, UpdaterError> createUpdaterFolder(const std::filesystem::path& tempDir,
                                                                       std::string_view appName,
                                                                       std::string_view version) {
    const std::string stem = std::string(appName) + "-" + std::string(version) + "-updater-";
    std::error_code error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path folder = tempDir / encoding::pathFromUtf8(stem + randomSuffix());
        // create_directory returns false without an error when the folder already exists. That
        // case draws a new suffix, so an existing folder is never taken over, while a real error
        // such as a missing tempDir ends the loop at once.
        if (std::filesystem::create_directory(folder, error)) {
            return folder;
        }
        if (error) {
            return std::unexpected(ioError("failed to create", folder, error));
        }
    }
    return std::unexpected(UpdaterError{UpdaterErrorKind::Io,
                                        "failed to create a new folder in " + encoding::pathToUtf8(tempDir)});
}

std::filesystem::path packageFile(const std::filesystem::path& folder, std::string_view appName,
                                  std::string_view version) {
    // The name has no extension because the format is known only after the content has been looked
    // at.
    return folder / encoding::pathFromUtf8(std::string(appName) + "-" + std::string(version) + "-package");
}

std::expected<PreparedInstaller, UpdaterError> findExtractedInstaller(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // A failing increment sets the error and ends the loop, which the check below tells apart from
    // a listing that held no installer.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::filesystem::path extension = path.extension();
        const bool exe = extension == ".exe";
        if ((exe || extension == ".msi") && it->is_regular_file()) {
            return PreparedInstaller{exe ? InstallerKind::Nsis : InstallerKind::Msi, folder, path};
        }
    }
    if (error) {
        return std::unexpected(ioError("failed to list", folder, error));
    }
    return std::unexpected(UpdaterError::binaryNotFound());
}

std::expected<PreparedInstaller, UpdaterError> prepareInstaller(const DownloadedPackage& package,
                                                                const InstallRequest& request,
                                                                ArchiveExtractor& extractor) {
    const std::filesystem::path folder = package.file.parent_path();
    // A file that cannot be read takes the same way out as an unrecognised one, with the read
    // error kept as the reason.
    auto start = fileStart(package.file);
    const auto kind = start ? recognisePackage(*start) : std::unexpected(std::move(start.error()));
    if (!kind) {
        // The file has to go first, since the folder is removed only when nothing is left in it.
        discardFile(package.file);
        discardEmptyFolder(folder);
        return std::unexpected(kind.error());
    }
    if (*kind == PackageFormat::Zip) {
        auto extracted = extractor.extractAll(package.file, folder);
        // The archive is removed before the result is looked at, so it goes after a failed
        // extraction as well.
        discardFile(package.file);
        if (!extracted) {
            return std::unexpected(extracted.error());
        }
        return findExtractedInstaller(folder);
    }
    const bool msi = *kind == PackageFormat::Msi;
    // The extension follows the recognised format, not the address the package came from: app
    // "Demo", version "1.2.0" and an MSI give "Demo-1.2.0-installer.msi".
    const std::filesystem::path installer =
        folder / encoding::pathFromUtf8(request.appName + "-" + request.version + "-installer" +
                                        (msi ? ".msi" : ".exe"));
    std::error_code error;
    std::filesystem::rename(package.file, installer, error);
    if (error) {
        return std::unexpected(ioError("failed to rename the package to", installer, error));
    }
    return PreparedInstaller{msi ? InstallerKind::Msi : InstallerKind::Nsis, folder, installer};
}

InstallerLaunch installerLaunch(const PreparedInstaller& installer, const InstallRequest& request) {
    InstallerCommand command{installer.kind, encoding::pathToUtf8(installer.installer), request.mode,
                             std::vector<std::string>(), request.installerArgs};
    // The first process argument is the program path and is left out: {"demo.exe", "--tray"}
    // passes on "--tray". The size check also keeps begin() + 1 valid for an empty list.
    if (request.processArgs.size() > 1) {
        command.launcherArgs.assign(request.processArgs.begin() + 1, request.processArgs.end());
    }
    // Windows cannot run an MSI file as a program, so msiexec is started and the package path
    // travels in the parameters.
    const std::filesystem::path file = installer.kind == InstallerKind::Nsis
                                           ? installer.installer
                                           : encoding::pathFromUtf8(msiexecPath(request.systemRoot));
    return {file, installerParameters(command)};
}

} // namespace launcher::update
