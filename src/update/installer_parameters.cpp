/*
 * Builds the command line for an NSIS or MSI installer from the install mode, the configured
 * installer arguments and the launcher's own arguments. installerParameters collects the items in
 * the order the installer reads them and joins them with blanks. The launcher's arguments follow
 * /ARGS for NSIS, while for MSI they are escaped one by one and packed into a single quoted
 * property.
 */
#include "update/installer_parameters.hpp"

#include "encoding/text.hpp"
#include "encoding/utf8.hpp"

namespace launcher::update {

namespace {

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) {
            out += ' ';
        }
        out += item;
    }
    return out;
}

// msiexec reads its command line itself; a path with a blank (a user name with a space in the
// temporary folder) must be quoted or it is cut at the blank. Windows paths cannot hold quotes.
std::string msiPackageArgument(const std::string& path) {
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

} // namespace

std::vector<std::string> nsisModeArguments(InstallMode mode) {
    switch (mode) {
    case InstallMode::BasicUi:
        return {};
    case InstallMode::Quiet:
        return {"/S", "/R"};
    case InstallMode::Passive:
        break;
    }
    return {"/P", "/R"};
}

std::string_view msiexecModeArgument(InstallMode mode) {
    switch (mode) {
    case InstallMode::BasicUi:
        return "/qb+";
    case InstallMode::Quiet:
        return "/quiet";
    case InstallMode::Passive:
        break;
    }
    return "/passive";
}

// The result stands inside the quotes of LAUNCHAPPARGS, where Windows Installer reads two quotes
// as one literal quote. An empty argument therefore becomes four quotes, which arrive as an empty
// quoted pair.
std::string escapeLaunchAppArg(std::string_view argument) {
    std::string text = encoding::repairUtf8(argument, encoding::InvalidUtf8::EachByteReplaced);
    if (text.empty()) {
        return "\"\"\"\"";
    }
    if (text.find_first_of(" \"") == std::string::npos) {
        return text;
    }
    // Inner quotes are multiplied before the outer pairs are added, or those would be multiplied
    // too: say "hi" becomes ""say """"hi"""""".
    encoding::replaceAll(text, "\"", "\"\"\"\"");
    const std::size_t equals = text.find('=');
    // Only the value of an option is quoted, so its name stays readable: --dir=C:\My Games becomes
    // --dir=""C:\My Games"".
    if (text.starts_with('-') && equals != std::string::npos) {
        return text.substr(0, equals) + "=\"\"" + text.substr(equals + 1) + "\"\"";
    }
    return "\"\"" + text + "\"\"";
}

std::string installerParameters(const InstallerCommand& command) {
    std::vector<std::string> items;
    if (command.kind == InstallerKind::Nsis) {
        items = nsisModeArguments(command.mode);
        items.emplace_back("/UPDATE");
        items.emplace_back("/ARGS");
        // The order matters: what follows /ARGS is meant for the launcher, so the mode and /UPDATE
        // have to come before it.
        items.insert(items.end(), command.launcherArgs.begin(), command.launcherArgs.end());
        items.insert(items.end(), command.installerArgs.begin(), command.installerArgs.end());
        return join(items);
    }
    items = {"/i", msiPackageArgument(command.installerPath), std::string(msiexecModeArgument(command.mode)),
             "/promptrestart"};
    items.insert(items.end(), command.installerArgs.begin(), command.installerArgs.end());
    items.emplace_back("AUTOLAUNCHAPP=True");
    std::vector<std::string> escaped;
    escaped.reserve(command.launcherArgs.size());
    for (const std::string& argument : command.launcherArgs) {
        escaped.push_back(escapeLaunchAppArg(argument));
    }
    // The outer quotes keep the blanks between the arguments from ending the property value.
    items.push_back("LAUNCHAPPARGS=\"" + join(escaped) + "\"");
    return join(items);
}

std::string msiexecPath(const std::optional<std::string>& systemRoot) {
    if (systemRoot && encoding::isValidUtf8(*systemRoot)) {
        return *systemRoot + "\\System32\\msiexec.exe";
    }
    return "msiexec.exe";
}

} // namespace launcher::update
