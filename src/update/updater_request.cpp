/*
 * Turns a URL and the caller's options into a GET request, and words the error for a transfer that
 * failed. It sends nothing itself.
 */
#include "update/updater_request.hpp"

#include "update/transfer_rules.hpp"

namespace launcher::update {

// RequestOptions holds references, so the headers, settings and proxy it names must outlive this
// call.
std::expected<net::Request, UpdaterError> updaterRequest(std::string url, const RequestOptions& options) {
    // An empty proxy string is still a set optional and is refused too.
    if (options.proxy || options.noProxy) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Settings, "proxy settings for the updater are not supported"});
    }
    net::Request request;
    request.method = "GET";
    request.url = std::move(url);
    request.headers = requestHeaders(options.headers, options.mediaType);
    request.userAgent = updaterUserAgent();
    request.timeout = options.timeout;
    // The certificate and host-name checks are switched separately; accepting invalid certificates
    // leaves the host-name setting at Verify.
    request.certificates = options.settings.dangerousAcceptInvalidCerts ? net::CertificateCheck::AcceptInvalid
                                                                        : net::CertificateCheck::Verify;
    request.hostnames = options.settings.dangerousAcceptInvalidHostnames ? net::HostnameCheck::AcceptInvalid
                                                                         : net::HostnameCheck::Verify;
    return request;
}

UpdaterError transferError(std::string_view url, std::string_view reason) {
    return {UpdaterErrorKind::Http,
            "error sending request for url (" + std::string(url) + "): " + std::string(reason)};
}

} // namespace launcher::update
