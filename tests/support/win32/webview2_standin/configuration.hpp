// What a test tells the stand-in, through environment variables read once when the DLL loads. They
// are the stand-in's own: the launcher never reads them.
//   TARVEL_WEBVIEW2_STANDIN_LOG         the file the call log is appended to
//   TARVEL_WEBVIEW2_STANDIN_SCRIPT      a JSON file of steps played after the host's first Navigate
//   TARVEL_WEBVIEW2_STANDIN_NO_RUNTIME  when set, the loader functions fail as with no runtime installed
//   TARVEL_WEBVIEW2_STANDIN_ENVIRONMENT_FAILS
//                                       an error name (below): the environment's completion handler
//                                       gets it instead of an environment
//   TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS
//                                       when set, the environment starts, but every controller it is
//                                       asked for completes with an error half a second later, as when
//                                       the runtime is there and its browser process cannot start: the
//                                       error named (below), or E_FAIL for any other value
//   TARVEL_WEBVIEW2_STANDIN_SCRIPT_FAILS
//                                       an error name (below): every document-created script's
//                                       completion handler gets it instead of an id (scripted mode)
//   TARVEL_WEBVIEW2_STANDIN_LACKS       interface names, separated by commas, that the runtime is too
//                                       old to have (ICoreWebView2_22, ICoreWebView2Settings5...): a
//                                       query for one of them, or for one that extends it, fails
//   TARVEL_WEBVIEW2_STANDIN_RELAY       browser mode: the loopback port of the relay whose Chromium shows
//                                       the page (browser_page.hpp); the script is then not played
// Error names: E_FAIL, E_ACCESSDENIED, ERROR_FILE_NOT_FOUND and ERROR_INVALID_STATE (the last two as
// HRESULT_FROM_WIN32 makes them).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <windows.h>

namespace launcher::test::standin {

enum class RuntimeInstalled : std::uint8_t { Yes, No };
enum class ControllerCreation : std::uint8_t { Succeeds, Fails };

struct Configuration {
    std::wstring logPath;    // empty: nothing is logged
    std::wstring scriptPath; // empty: no steps
    RuntimeInstalled runtime = RuntimeInstalled::Yes;
    ControllerCreation controllers = ControllerCreation::Succeeds;
    HRESULT controllerFailure = E_FAIL;        // what a failing controller completes with
    std::optional<HRESULT> environmentFailure; // none: the environment is made
    std::optional<HRESULT> scriptFailure;      // none: document-created scripts are added
    std::set<std::wstring> lackedInterfaces;
    std::uint16_t relayPort = 0; // 0: scripted mode

    static Configuration fromEnvironment();
};

} // namespace launcher::test::standin
