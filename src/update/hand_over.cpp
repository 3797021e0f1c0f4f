#include "update/hand_over.hpp"

#include "update/utf8.hpp"

namespace launcher::update {

std::expected<void, UpdaterError> handOver(const PreparedInstaller& installer, const InstallerLaunch& launch,
                                           HandOverServices& services) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(installer.installer, error)) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::InstallerStart,
                         "the installer " + pathToUtf8(installer.installer) + " is missing"});
    }
    if (services.beforeExit) {
        services.beforeExit();
    }
    if (auto started = services.starter.open(launch.file, launch.parameters); !started) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::InstallerStart,
                                            "failed to start the installer " + pathToUtf8(launch.file) +
                                                ": " + started.error()});
    }
    services.exitProcess(0);
    return {};
}

std::expected<void, UpdaterError> installPackage(std::span<const std::uint8_t> package,
                                                 const InstallRequest& request, ArchiveExtractor& extractor,
                                                 HandOverServices& services) {
    auto installer = prepareInstaller(package, request, extractor);
    if (!installer) {
        return std::unexpected(installer.error());
    }
    return handOver(*installer, installerLaunch(*installer, request), services);
}

} // namespace launcher::update
