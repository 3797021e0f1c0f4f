#include "update/hand_over.hpp"

#include "encoding/utf16.hpp"
#include "encoding/utf8.hpp"

namespace launcher::update {

namespace {

std::string_view startErrorText(platform::StartError error) {
    switch (error) {
    case platform::StartError::NotFound:
        return "the program was not found";
    case platform::StartError::Declined:
        return "the start was declined";
    case platform::StartError::Unsupported:
        return "the system cannot start it";
    case platform::StartError::Failed:
        break;
    }
    // Failed and any value outside the enumeration end here, so the error text is never empty.
    return "the system could not start it";
}

UpdaterError startError(const std::filesystem::path& file, std::string_view reason) {
    return {UpdaterErrorKind::InstallerStart,
            "failed to start the installer " + encoding::pathToUtf8(file) + ": " + std::string(reason)};
}

} // namespace

std::expected<void, UpdaterError> handOver(const std::filesystem::path& program,
                                           const InstallerLaunch& launch, HandOverServices& services) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error)) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::InstallerStart,
                         "the installer " + encoding::pathToUtf8(program) + " is missing"});
    }
    const auto file = encoding::utf8ToUtf16(encoding::pathToUtf8(launch.file));
    const auto parameters = encoding::utf8ToUtf16(
        encoding::repairUtf8(launch.parameters, encoding::InvalidUtf8::EachByteReplaced));
    if (!file || !parameters) {
        return std::unexpected(startError(launch.file, "its command line is not valid Unicode"));
    }
    if (services.beforeExit) {
        services.beforeExit();
    }
    const platform::ShellExecuteRequest request{u"open", *file, *parameters, u"", platform::ShowMode::Show};
    if (auto started = services.starter.shellExecute(request); !started) {
        return std::unexpected(startError(launch.file, startErrorText(started.error())));
    }
    services.exitProcess(0);
    return {};
}

std::expected<void, UpdaterError> installPackage(const DownloadedPackage& package,
                                                 const InstallRequest& request, ArchiveExtractor& extractor,
                                                 HandOverServices& services) {
    auto installer = prepareInstaller(package, request, extractor);
    if (!installer) {
        return std::unexpected(installer.error());
    }
    return handOver(installer->installer, installerLaunch(*installer, request), services);
}

} // namespace launcher::update
