// The functions of WebView2Loader.dll a host calls to find the runtime and start it. The host loads
// the stand-in by its path and looks these up by name.
#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/environment.hpp"
#include "support/win32/webview2_standin/environment_options.hpp"
#include "support/win32/webview2_standin/handler_scope.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/text.hpp"

#include <objbase.h>

namespace launcher::test::standin {
namespace {

// ERROR_FILE_NOT_FOUND is 2, so this is 0x80070002. Both ways of creating an environment and the
// version query return it when the configuration says that no runtime is installed.
const HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The runtime needs a single-threaded apartment on the calling thread.
HRESULT apartmentOfThisThread() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // A thread that never initialised COM still gets a successful answer here once another thread
    // has set up the process's multithreaded apartment. The qualifier tells that case apart, so it
    // counts as "not initialised" and not as the wrong mode.
    if (FAILED(CoGetApartmentType(&type, &qualifier)) || qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) {
        return CO_E_NOTINITIALIZED;
    }
    // Just the multithreaded apartment is turned down; the main STA has a type of its own,
    // APTTYPE_MAINSTA, and has to pass as well.
    return type == APTTYPE_MTA ? RPC_E_CHANGED_MODE : S_OK;
}

// Checks the runtime, the handler, the apartment and the dispatcher in that order. The first
// failure is logged, returned at once and never reaches the handler. S_OK means no more than that
// the handler is queued: whether there is an environment is told to the handler alone.
HRESULT createEnvironment(std::string_view name, PCWSTR browserFolder, PCWSTR userDataFolder,
                          ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    StandIn& standIn = StandIn::instance();
    // Built before the checks, so that a refused call is logged with the same arguments as an
    // accepted one.
    const nlohmann::json fields = {{"browserFolder", jsonText(browserFolder)},
                                   {"userDataFolder", jsonText(userDataFolder)},
                                   {"options", describeOptions(options)}};
    // Comes before the handler check: with no runtime and a null handler the host gets kNoRuntime,
    // not E_POINTER.
    if (standIn.configuration().runtime == RuntimeInstalled::No) {
        return logCall(name, fields, kNoRuntime);
    }
    if (handler == nullptr) {
        return logCall(name, fields, E_POINTER);
    }
    if (const HRESULT apartment = apartmentOfThisThread(); FAILED(apartment)) {
        return logCall(name, fields, apartment);
    }
    const auto dispatcher = standIn.dispatcherForThisThread();
    if (!dispatcher) {
        return logCall(name, fields, dispatcher.error());
    }
    // Logged before the task is posted, so the call stands in the log ahead of what its handler
    // causes.
    logCall(name, fields);
    // The handler runs later, from the calling thread's message loop, as the runtime's does.
    (*dispatcher)
        ->post(
            [handler = ComPointer<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler),
             failure = standIn.configuration().environmentFailure] {
                const HandlerScope scope("CreateCoreWebView2EnvironmentCompleted");
                // The configured failure was copied when the call was made. It arrives here after
                // the call itself returned S_OK.
                if (failure) {
                    logEvent("environmentFailed", {{"result", hresultText(*failure)}});
                    handler->Invoke(*failure, nullptr);
                    return;
                }
                // The local pointer goes when the task ends, so a host that keeps the environment
                // must take its own reference inside Invoke.
                const auto environment = ComPointer<Environment>::adopt(new Environment());
                handler->Invoke(S_OK, environment.get());
            });
    return S_OK;
}

} // namespace
} // namespace launcher::test::standin

using namespace launcher::test::standin;

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    return createEnvironment("CreateCoreWebView2EnvironmentWithOptions", browserExecutableFolder,
                             userDataFolder, environmentOptions, environmentCreatedHandler);
}

// Null for the folders and the options keeps the logged fields the same as in the long form.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    return createEnvironment("CreateCoreWebView2Environment", nullptr, nullptr, nullptr,
                             environmentCreatedHandler);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
    constexpr std::string_view name = "GetAvailableCoreWebView2BrowserVersionString";
    const nlohmann::json folder = jsonText(browserExecutableFolder);
    // Here the pointer is checked before the runtime, the reverse of createEnvironment, because
    // the out value is cleared before the runtime is looked at. A host that gets kNoRuntime
    // therefore finds a null string.
    if (versionInfo == nullptr) {
        return logCall(name, {{"browserFolder", folder}}, E_POINTER);
    }
    *versionInfo = nullptr;
    if (StandIn::instance().configuration().runtime == RuntimeInstalled::No) {
        return logCall(name, {{"browserFolder", folder}}, kNoRuntime);
    }
    logCall(name, {{"browserFolder", folder}, {"value", utf8(kBrowserVersion)}});
    return copyToCaller(kBrowserVersion, versionInfo);
}
