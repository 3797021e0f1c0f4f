/*
 * Connects the installation steps to the running system. installOnThisSystem gathers the temporary
 * directory and SYSTEMROOT into a request, then passes it to installPackage with the extractor,
 * the before-exit hook, the process exit and a ShellInstallerStarter. That starter turns UTF-8
 * parameters into a UTF-16 shell request and a start error into readable text.
 */
#include "update/system_hand_over.hpp"

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/process_exit.hpp"
#include "platform/utf16.hpp"
#include "update/hand_over.hpp"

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
        // Leaves the switch for the general text below, which also answers for a value outside the
        // enumerators.
        break;
    }
    return "the system could not start it";
}

} // namespace

std::expected<void, std::string> ShellInstallerStarter::open(const std::filesystem::path& file,
                                                             std::string_view parameters) {
    // Converted before the request is built, so parameters that are not UTF-8 end the call with
    // nothing started.
    const auto parameterText = platform::utf8ToUtf16(parameters);
    if (!parameterText) {
        return std::unexpected(std::string("the parameters are not valid UTF-8"));
    }
    const platform::ShellExecuteRequest request{
        .verb = u"open",
        .file = file.u16string(),
        .parameters = *parameterText,
        .directory = {},
        .show = platform::ShowMode::Show,
    };
    if (auto started = m_shell.shellExecute(request); !started) {
        return std::unexpected(std::string(startErrorText(started.error())));
    }
    return {};
}

std::expected<void, UpdaterError> installOnThisSystem(std::span<const std::uint8_t> package,
                                                      const AvailableUpdate& update,
                                                      ArchiveExtractor& extractor,
                                                      platform::ProcessStarter& shell) {
    auto tempDir = platform::temporaryDirectory();
    if (!tempDir) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Io, tempDir.error()});
    }
    const InstallRequest request =
        installRequestFor(update, std::move(*tempDir), platform::environmentVariable("SYSTEMROOT"));
    // Adapts the platform's starter to this namespace's interface of the same name. It is a local
    // that `services` uses, so it has to stay in scope until installPackage returns.
    ShellInstallerStarter starter(shell);
    HandOverServices services{starter, update.beforeExit, [](int status) { platform::exitProcess(status); }};
    return installPackage(package, request, extractor, services);
}

} // namespace launcher::update
