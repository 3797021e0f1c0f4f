// The scripts the shell injects into its pages (sources in scripts/, embedded at build time).
#pragma once

#include <string>
#include <string_view>

namespace launcher::bridge {

// The invoke entry point with its three placeholders, the drag strip and the link interception.
std::string_view invokeScriptTemplate();
std::string_view dragScript();
std::string_view openerScript();

// The one user script for a page of the window `windowLabel`: the invoke entry point with the
// labels and the per-run call key filled in, then the drag strip and the link interception.
// Inject it at document start, into the top frame only.
std::string makeInjectedScript(std::string_view windowLabel, std::string_view webviewLabel,
                               std::string_view callKey);

} // namespace launcher::bridge
