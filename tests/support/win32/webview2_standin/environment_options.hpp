// What the host's environment options object answers, for the log.
#pragma once

#include "support/win32/webview2_standin/webview2.hpp"

#include <nlohmann/json.hpp>

namespace launcher::test::standin {

// {"interfaces": [the options interfaces it answers], "AdditionalBrowserArguments": ..., ...}, or
// null without an object. A property whose getter fails is null.
nlohmann::json describeOptions(ICoreWebView2EnvironmentOptions* options);

} // namespace launcher::test::standin
