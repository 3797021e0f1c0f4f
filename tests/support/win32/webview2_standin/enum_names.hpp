// The names the log and the scripts use for the SDK's enumerations: the enumerator's own name in
// PascalCase, as the SDK's documentation writes them ("Document", "RenderProcessExited").
#pragma once

#include "support/win32/webview2_standin/webview2.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace launcher::test::standin {

std::string resourceContextName(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
std::optional<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> resourceContextFromName(std::string_view name);

std::string processFailedKindName(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> processFailedKindFromName(std::string_view name);

std::string moveFocusReasonName(COREWEBVIEW2_MOVE_FOCUS_REASON reason);

} // namespace launcher::test::standin
