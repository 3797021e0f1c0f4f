// What a test tells the stand-in, through environment variables read once when the DLL loads. They
// are the stand-in's own: the launcher never reads them.
//   TARVEL_WEBVIEW2_STANDIN_LOG         the file the call log is appended to
//   TARVEL_WEBVIEW2_STANDIN_SCRIPT      a JSON file of steps played after the host's first Navigate
//   TARVEL_WEBVIEW2_STANDIN_NO_RUNTIME  when set, the loader functions fail as with no runtime installed
//   TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS
//                                       when set, the environment starts, but every controller it is
//                                       asked for completes with E_FAIL half a second later, as when
//                                       the runtime is there and its browser process cannot start
//   TARVEL_WEBVIEW2_STANDIN_RELAY       browser mode: the loopback port of the relay whose Chromium shows
//                                       the page (browser_page.hpp); the script is then not played
#pragma once

#include <cstdint>
#include <string>

namespace launcher::test::standin {

enum class RuntimeInstalled : std::uint8_t { Yes, No };
enum class ControllerCreation : std::uint8_t { Succeeds, Fails };

struct Configuration {
    std::wstring logPath;    // empty: nothing is logged
    std::wstring scriptPath; // empty: no steps
    RuntimeInstalled runtime = RuntimeInstalled::Yes;
    ControllerCreation controllers = ControllerCreation::Succeeds;
    std::uint16_t relayPort = 0; // 0: scripted mode

    static Configuration fromEnvironment();
};

} // namespace launcher::test::standin
