// What the page asks of its web view: the asset origin's files from the program (WebResourceRequested),
// navigations that would leave the allowed origins (refused), and messages to the bridge with their
// answers over the web message channel.
#include "net/reason_phrase.hpp"
#include "platform/win32/com_object.hpp"
#include "platform/win32/wide_text.hpp"
#include "shell/page_origins.hpp"
#include "shell/win32/web_view.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <shlwapi.h>

namespace launcher::shell::win32 {

using platform::win32::makeHandler;

void WebView::serveAssets() {
    const std::wstring filter = platform::utf8ToWide(assetOrigin()) + L"/*";
    // The older form covers only the top document and frames of its own origin; an older runtime
    // has only that one.
    if (const auto view22 = m_view.query<ICoreWebView2_22>()) {
        view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
    } else {
        m_view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    }
    auto handler = makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            ComPointer<ICoreWebView2WebResourceRequest> request;
            args->get_Request(request.put());
            LPWSTR uri = nullptr;
            if (!request || FAILED(request->get_Uri(&uri))) {
                return S_OK;
            }
            const AssetAnswer answer = m_hooks.serveAsset(takeRuntimeText(uri));
            std::string headers;
            for (const auto& [name, value] : answer.headers) {
                headers += (headers.empty() ? "" : "\r\n") + name + ": " + value;
            }
            const auto* bytes = reinterpret_cast<const BYTE*>(answer.body.data());
            ComPointer<IStream> body =
                ComPointer<IStream>::adopt(SHCreateMemStream(bytes, static_cast<UINT>(answer.body.size())));
            const std::string reason(
                net::reasonPhrase(static_cast<unsigned>(answer.status), net::ReasonPhrases::Rfc9110));
            ComPointer<ICoreWebView2WebResourceResponse> response;
            m_environment->CreateWebResourceResponse(body.get(), answer.status,
                                                     platform::utf8ToWide(reason).c_str(),
                                                     platform::utf8ToWide(headers).c_str(), response.put());
            if (response) {
                args->put_Response(response.get());
            }
            return S_OK;
        });
    EventRegistrationToken token{};
    m_view->add_WebResourceRequested(handler.get(), &token);
}

void WebView::guardNavigation() {
    EventRegistrationToken token{};
    // One handler for the top document and its frames.
    const auto refuseForeign = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            if (!isOnAllowedOrigin(takeRuntimeText(uri), m_allowedOrigins)) {
                args->put_Cancel(TRUE);
            }
            return S_OK;
        });
    m_view->add_NavigationStarting(refuseForeign.get(), &token);
    m_view->add_FrameNavigationStarting(refuseForeign.get(), &token);
    // No window of the page's own: links leave through the opener facility.
    m_view->add_NewWindowRequested(makeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
                                       [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                           args->put_Handled(TRUE);
                                           return S_OK;
                                       })
                                       .get(),
                                   &token);
}

void WebView::connectBridge() {
    if (!m_hooks.onPageMessage) {
        return;
    }
    ComPointer<ICoreWebView2> view = m_view;
    auto handler = makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
        [this, view](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            LPWSTR sourceText = nullptr;
            args->get_Source(&sourceText);
            const std::string source = takeRuntimeText(sourceText);
            // Only the top frame's messages reach this event. A page outside the allowed origins is
            // refused by the bridge, with an answer, so that none of its calls waits forever.
            LPWSTR messageText = nullptr;
            if (FAILED(args->TryGetWebMessageAsString(&messageText))) {
                return S_OK;
            }
            const nlohmann::json envelope =
                nlohmann::json::parse(takeRuntimeText(messageText), nullptr, false);
            if (!envelope.is_object() || !envelope.contains("id") || !envelope["id"].is_number_integer() ||
                !envelope.contains("text") || !envelope["text"].is_string()) {
                return S_OK;
            }
            const std::int64_t id = envelope["id"].get<std::int64_t>();
            m_hooks.onPageMessage(PageMessage{m_window, source, envelope["text"].get<std::string>()},
                                  [view, id](std::string reply) {
                                      const nlohmann::json answer = {{"id", id}, {"text", std::move(reply)}};
                                      const std::wstring json = platform::utf8ToWide(answer.dump(
                                          -1, ' ', false, nlohmann::json::error_handler_t::replace));
                                      view->PostWebMessageAsJson(json.c_str());
                                  });
            return S_OK;
        });
    EventRegistrationToken token{};
    m_view->add_WebMessageReceived(handler.get(), &token);
}

} // namespace launcher::shell::win32
