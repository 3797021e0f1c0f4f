// The scripts the shell injects into its pages (sources in scripts/, embedded at build time).
#pragma once

#include <string>
#include <string_view>

namespace launcher::bridge {

// The invoke entry point with its four placeholders, the drag strip and the link interception.
std::string_view invokeScriptTemplate();
std::string_view dragScript();
std::string_view openerScript();

// The one user script for a page of the window `windowLabel`: the invoke entry point with the
// labels, the per-run call key and the web view's transport filled in, then the drag strip and the
// link interception. `postExpression` is a JavaScript expression for a function that sends a text
// to the host and resolves with its reply (the shell backend's). Inject it at document start, into
// the top frame only.
std::string makeInjectedScript(std::string_view windowLabel, std::string_view webviewLabel, std::string_view callKey,
                               std::string_view postExpression);

} // namespace launcher::bridge
