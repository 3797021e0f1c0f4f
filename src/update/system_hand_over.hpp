// The hand-over on the running system: the installer goes to the platform layer's shell start,
// the folder to the user's temporary directory, msiexec is looked up through SYSTEMROOT, and the
// process really ends.
#pragma once

#include "platform/process_starter.hpp"
#include "update/archive_extractor.hpp"
#include "update/process_starter.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <span>

namespace launcher::update {

// Starts an installer with the shell's "open" verb: no owner window, no working folder, SW_SHOW.
class ShellInstallerStarter final : public ProcessStarter {
public:
    explicit ShellInstallerStarter(platform::ProcessStarter& shell) : m_shell(shell) {}

    std::expected<void, std::string> open(const std::filesystem::path& file,
                                          std::string_view parameters) override;

private:
    platform::ProcessStarter& m_shell;
};

// Prepares the installer of `update` from the verified `package` and hands over to it: the
// update's before-exit hook, the installer start, then the end of the process with status 0.
// Returns only when a step failed; the process then keeps running.
std::expected<void, UpdaterError> installOnThisSystem(std::span<const std::uint8_t> package,
                                                      const AvailableUpdate& update,
                                                      ArchiveExtractor& extractor,
                                                      platform::ProcessStarter& shell);

} // namespace launcher::update
