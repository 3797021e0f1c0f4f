/*
 * Answers WebKit's requests for the custom scheme from a callback. registerAssetScheme stores a
 * copy of the callback with the web context; for each request WebKit calls answer, which gets
 * status, headers and body from the callback and finishes the request before it returns. The body
 * is handed over without being copied.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <libsoup/soup.h>
#include <strings.h>

namespace launcher::shell::gtk {

namespace {

using Serve = std::function<AssetAnswer(std::string_view)>;

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto& serve = *static_cast<const Serve*>(data);
    AssetAnswer asset = serve(webkit_uri_scheme_request_get_uri(request));

    // The string moves to the heap because the GBytes points into it and may outlive this call;
    // the free function deletes it when the last reference goes.
    auto* body = new std::string(std::move(asset.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);

    // fetch() sees a type only when it is given both ways.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : asset.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        // Header names are case-insensitive, so "content-type" has to match as well.
        if (strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(response, value.c_str());
        }
    }
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes ownership of the headers
    webkit_uri_scheme_request_finish_with_response(request, response);

    // These drop only the references made here: the response holds the stream, and the stream
    // holds the bytes, for as long as WebKit still reads.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace

void registerAssetScheme(WebKitWebContext* context, const Serve& serve) {
    // The heap copy outlives the caller's `serve`; the destroy callback deletes it when WebKit
    // drops the registration.
    webkit_web_context_register_uri_scheme(context, assetScheme, answer, new Serve(serve),
                                           [](gpointer data) { delete static_cast<Serve*>(data); });
    // Secure and CORS-enabled so that module scripts and fetch() work; never "local", which breaks modules.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, assetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, assetScheme);
}

} // namespace launcher::shell::gtk
