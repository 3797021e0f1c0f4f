#include "support/win32/webview2_standin/environment.hpp"

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/controller.hpp"
#include "support/win32/webview2_standin/handler_scope.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/text.hpp"
#include "support/win32/webview2_standin/web_resource_response.hpp"

#include <cstdint>

namespace launcher::test::standin {
namespace {

constexpr unsigned kControllerFailureMs = 500;

} // namespace

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    constexpr std::string_view name = "ICoreWebView2Environment::CreateCoreWebView2Controller";
    const nlohmann::json fields = {{"parentWindow", reinterpret_cast<std::uintptr_t>(parentWindow)}};
    if (handler == nullptr) {
        return logCall(name, fields, E_POINTER);
    }
    const auto dispatcher = StandIn::instance().dispatcherForThisThread();
    if (!dispatcher) {
        return logCall(name, fields, dispatcher.error());
    }
    logCall(name, fields);
    if (StandIn::instance().configuration().controllers == ControllerCreation::Fails) {
        // The runtime's failure comes once its browser process has failed to start: a while later,
        // with the host's message loop running meanwhile.
        (*dispatcher)
            ->after(kControllerFailureMs,
                    [handler = ComPointer<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(
                         handler),
                     environment = ComPointer<Environment>::share(this)] {
                        const HRESULT failure = StandIn::instance().configuration().controllerFailure;
                        logEvent("controllerFailed", {{"result", hresultText(failure)}});
                        const HandlerScope scope("CreateCoreWebView2ControllerCompleted");
                        handler->Invoke(failure, nullptr);
                    });
        return S_OK;
    }
    // Made later, from the message loop, as the runtime's are; a parent destroyed meanwhile aborts.
    (*dispatcher)
        ->post(
            [parentWindow,
             handler = ComPointer<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler),
             environment = ComPointer<Environment>::share(this)] {
                if (!IsWindow(parentWindow)) {
                    const HandlerScope scope("CreateCoreWebView2ControllerCompleted");
                    handler->Invoke(E_ABORT, nullptr);
                    return;
                }
                ComPointer<Controller> controller;
                const HRESULT result = Controller::create(parentWindow, controller);
                const HandlerScope scope("CreateCoreWebView2ControllerCompleted");
                handler->Invoke(result, controller.get());
            });
    return S_OK;
}

// Null reason and header texts are accepted and count as empty. The log gets them as the host
// passed them, and of the content only whether there was a stream.
HRESULT Environment::CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                               LPCWSTR headers, ICoreWebView2WebResourceResponse** response) {
    logCall("ICoreWebView2Environment::CreateWebResourceResponse", {{"content", content != nullptr},
                                                                    {"statusCode", statusCode},
                                                                    {"reasonPhrase", jsonText(reasonPhrase)},
                                                                    {"headers", jsonText(headers)}});
    if (response == nullptr) {
        return E_POINTER;
    }
    *response = new WebResourceResponse(content, statusCode, reasonPhrase != nullptr ? reasonPhrase : L"",
                                        parseHeaderText(headers != nullptr ? headers : L""));
    return S_OK;
}

// The loader's GetAvailableCoreWebView2BrowserVersionString answers from the same constant, so a
// host that compares the two sees one version.
HRESULT Environment::get_BrowserVersionString(LPWSTR* versionInfo) {
    logCall("ICoreWebView2Environment::get_BrowserVersionString", {{"value", utf8(kBrowserVersion)}});
    return copyToCaller(kBrowserVersion, versionInfo);
}

// Leaves handler and token untouched: nothing is registered, and the host gets no token to remove.
HRESULT Environment::add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                    EventRegistrationToken*) {
    return notImplemented("ICoreWebView2Environment::add_NewBrowserVersionAvailable");
}

HRESULT Environment::remove_NewBrowserVersionAvailable(EventRegistrationToken) {
    return notImplemented("ICoreWebView2Environment::remove_NewBrowserVersionAvailable");
}

} // namespace launcher::test::standin
