// What a test tells the stand-in, through environment variables read once when the DLL loads. They
// are the stand-in's own: the launcher never reads them.
//   TARVEL_WEBVIEW2_STANDIN_LOG         the file the call log is appended to
//   TARVEL_WEBVIEW2_STANDIN_SCRIPT      a JSON file of steps played after the host's first Navigate
//   TARVEL_WEBVIEW2_STANDIN_NO_RUNTIME  when set, the loader functions fail as with no runtime installed
#pragma once

#include <cstdint>
#include <string>

namespace launcher::test::standin {

enum class RuntimeInstalled : std::uint8_t { Yes, No };

struct Configuration {
    std::wstring logPath;    // empty: nothing is logged
    std::wstring scriptPath; // empty: no steps
    RuntimeInstalled runtime = RuntimeInstalled::Yes;

    static Configuration fromEnvironment();
};

} // namespace launcher::test::standin
