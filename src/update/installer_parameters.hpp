// The command line handed to the installer of a new version.
#pragma once

#include "update/updater_settings.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update {

// The installer program run for an update: the package itself or the one a ZIP holds.
enum class InstallerKind { Nsis, Msi };

// "/P" "/R" for passive, "/S" "/R" for quiet, nothing for basic UI.
std::vector<std::string> nsisModeArguments(InstallMode mode);

// "/passive", "/quiet" or "/qb+".
std::string_view msiexecModeArgument(InstallMode mode);

// One launcher argument as Windows Installer's LAUNCHAPPARGS property expects it.
std::string escapeLaunchAppArg(std::string_view argument);

struct InstallerCommand {
    InstallerKind kind;
    std::string installerPath; // the .exe or .msi file
    InstallMode mode = InstallMode::Passive;
    std::vector<std::string> launcherArgs;  // the launcher's arguments without the program path
    std::vector<std::string> installerArgs; // from the settings
};

// The parameters, joined with single blanks.
std::string installerParameters(const InstallerCommand& command);

// SYSTEMROOT\System32\msiexec.exe when the variable is set and valid UTF-8, else "msiexec.exe".
std::string msiexecPath(const std::optional<std::string>& systemRoot);

} // namespace launcher::update
