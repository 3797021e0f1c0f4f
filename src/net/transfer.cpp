/*
 * Runs one HTTP transfer on a libcurl easy handle and follows redirects itself, so that each
 * target is checked first. prepare validates the request and sets the options that hold for the
 * whole transfer; configureHop sets those that change with a hop. While libcurl runs, its
 * callbacks feed onHeaderLine and onBodyPiece, which call the handlers or store a redirect target
 * or a failure. finishHop then turns the result into a restart or an outcome, and complete reports
 * the end. The members are used without a lock, so one thread must drive a transfer.
 */
#include "net/transfer.hpp"

#include "encoding/text.hpp"
#include "encoding/utf8.hpp"
#include "net/curl_url.hpp"
#include "platform/environment.hpp"
#include "platform/standard_streams.hpp"

#include <algorithm>
#include <exception>

namespace launcher::net::detail {
namespace {

std::unexpected<TransferError> failure(TransferErrorKind kind, std::string message) {
    return std::unexpected(TransferError{kind, std::move(message)});
}

bool isRedirectStatus(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// "HTTP/1.1 404 Not Found\r\n" -> "Not Found"; HTTP/2 has none.
std::string reasonOf(std::string_view statusLine) {
    const auto code = statusLine.find(' ');
    if (code == std::string_view::npos) {
        return {};
    }
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13 and keeps
    // its own inner space. Trimming then takes off the line end.
    const auto reason = statusLine.find(' ', code + 1);
    if (reason == std::string_view::npos) {
        return {};
    }
    return std::string(trimHeaderValue(statusLine.substr(reason + 1)));
}

void removeHeaders(HeaderList& headers, std::initializer_list<std::string_view> names) {
    std::erase_if(headers, [names](const Header& header) {
        return std::ranges::any_of(names, [&](std::string_view name) {
            return encoding::equalsIgnoringAsciiCase(header.first, name);
        });
    });
}

// Empty in place of an empty body: a null POSTFIELDS would make libcurl read the body elsewhere.
const char emptyBody[] = "";

} // namespace

// m_url is copied from the member, as the parameter has been moved from by then; this needs
// m_request to be declared before m_url.
Transfer::Transfer(TransferId id, Request request, Handlers handlers)
    : m_id(id), m_request(std::move(request)), m_handlers(std::move(handlers)), m_url(m_request.url) {}

Transfer::~Transfer() {
    if (m_easy != nullptr) {
        curl_easy_cleanup(m_easy);
    }
    // libcurl does not copy header lists, so the list must outlive the handle and is freed after
    // it.
    curl_slist_free_all(m_headerList);
}

// These checks come before the handle is made, so a request they refuse leaves m_easy null, which
// complete and the destructor allow for.
std::expected<void, TransferError> Transfer::prepare(const TransferSettings& settings) {
    const Request& request = m_request;
    if (!isToken(request.method)) {
        return failure(TransferErrorKind::InvalidRequest, "invalid HTTP method: " + request.method);
    }
    if ((request.method == "GET" || request.method == "HEAD") && !request.body.empty()) {
        return failure(TransferErrorKind::InvalidRequest, request.method + " requests cannot carry a body");
    }
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name)) {
            return failure(TransferErrorKind::InvalidRequest, "invalid header name: " + name);
        }
        if (!isValidHeaderValue(value)) {
            return failure(TransferErrorKind::InvalidRequest, "invalid value for header " + name);
        }
    }
    const auto scheme = urlScheme(request.url);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        return failure(TransferErrorKind::InvalidRequest, "not an http or https URL: " + request.url);
    }

    m_easy = curl_easy_init();
    if (m_easy == nullptr) {
        return failure(TransferErrorKind::InvalidRequest, "could not create a transfer");
    }
    // The handle keeps raw pointers to this object and its error buffer, so the object must stay
    // at the same address until the handle is cleaned up.
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L); // hops are checked and followed here
    // Otherwise a proxy's answer to CONNECT would reach headerCallback and be read as the head of
    // the response.
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER,
                     request.certificates == CertificateCheck::Verify ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, request.hostnames == HostnameCheck::Verify ? 2L : 0L);
    if (!settings.caFile.empty()) {
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, settings.caFile.c_str());
    }
    // Windows checks whether a certificate was revoked by asking the CA's revocation servers; a
    // player whose network cannot reach them (a captive portal, a strict firewall) would otherwise
    // lose every connection. A certificate a server reports as revoked is still refused. (libcurl
    // with OpenSSL checks no revocation and ignores this.)
    curl_easy_setopt(m_easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    if (const auto proxy = platform::systemProxyFor(*scheme)) {
        curl_easy_setopt(m_easy, CURLOPT_PROXY, proxy->proxy.c_str());
        curl_easy_setopt(m_easy, CURLOPT_NOPROXY, proxy->noProxy.c_str());
    }
    if (settings.connectTo != nullptr) {
        curl_easy_setopt(m_easy, CURLOPT_CONNECT_TO, settings.connectTo);
    }
    if (request.connectTimeout) {
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.connectTimeout->count()));
    }
    if (request.timeout) {
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    }
    if (!request.userAgent.empty()) {
        curl_easy_setopt(m_easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    }
    if (settings.cookieShare != nullptr) {
        // The share first: the jar then writes the shared store.
        curl_easy_setopt(m_easy, CURLOPT_SHARE, settings.cookieShare);
        if (const auto* file = std::get_if<std::filesystem::path>(&request.cookies)) {
            curl_easy_setopt(m_easy, CURLOPT_COOKIEJAR, encoding::pathToUtf8(*file).c_str());
        } else {
            // An empty name turns the cookie engine on without reading or writing any file.
            curl_easy_setopt(m_easy, CURLOPT_COOKIEFILE, "");
        }
    }
    return configureHop();
}

// Runs before the first hop and again before each further one on the same handle, so whatever the
// last hop set must be cleared or set anew. m_failure, m_hops and the handlers are left alone, as
// they belong to the whole transfer.
std::expected<void, TransferError> Transfer::configureHop() {
    m_errorBuffer[0] = '\0';
    m_inHead = false;
    m_reason.clear();
    m_status = 0;
    m_redirectTarget.reset();

    if (curl_easy_setopt(m_easy, CURLOPT_URL, m_url.c_str()) != CURLE_OK) {
        return failure(TransferErrorKind::InvalidRequest, "invalid URL: " + m_url);
    }
    const std::string& method = m_request.method;
    const bool sendsBody = !m_request.body.empty() || method == "POST";
    // Back to a plain GET first. After a PUT answered with 303, for instance, the old verb would
    // otherwise be sent with the next request.
    curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    if (method == "HEAD") {
        curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        const char* data =
            m_request.body.empty() ? emptyBody : reinterpret_cast<const char*>(m_request.body.data());
        // The size is given because the body may hold zero bytes, at which libcurl would otherwise
        // stop. The data is not copied, so m_request.body must not change while the hop runs.
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, data);
    }
    if (method != "GET" && method != "HEAD" && method != "POST") {
        curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    auto append = [this](const std::string& line) {
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    };
    for (const auto& [name, value] : m_request.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        std::string line = name;
        line += value.empty() ? ";" : ": ";
        line += value;
        append(line);
    }
    // Headers libcurl would add on its own that the caller did not ask for.
    if (!findHeader(m_request.headers, "Expect")) {
        append("Expect:");
    }
    if (sendsBody && !findHeader(m_request.headers, "Content-Type")) {
        append("Content-Type:");
    }
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headerList);
    return {};
}

// libcurl aborts the transfer when this returns fewer bytes than it was given, which is how
// onHeaderLine's 0 ends it.
size_t Transfer::headerCallback(char* data, size_t size, size_t count, void* self) {
    return static_cast<Transfer*>(self)->onHeaderLine(std::string_view(data, size * count));
}

size_t Transfer::writeCallback(char* data, size_t size, size_t count, void* self) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    return static_cast<Transfer*>(self)->onBodyPiece(std::span(bytes, size * count));
}

// One hop can bring several heads, such as a 103 followed by a 200. Each status line opens a head
// and replaces the reason, the blank line closes it, and only a status of 200 or more goes on to
// onEndOfHead.
size_t Transfer::onHeaderLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        m_inHead = true;
        m_reason = reasonOf(line);
        return line.size();
    }
    if (!m_inHead || (line != "\r\n" && line != "\n")) {
        return line.size(); // a header line (read at the end of the head) or a trailer
    }
    m_inHead = false;
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) {
        return line.size(); // an interim response; the final one follows
    }
    m_status = static_cast<unsigned>(status);
    return onEndOfHead(m_status) ? line.size() : 0;
}

bool Transfer::onEndOfHead(unsigned status) {
    curl_header* location = nullptr;
    // A redirect status without a Location, or with a limit of 0, falls through and is delivered
    // as the final response. A relative Location is resolved against m_url, the URL of the present
    // hop.
    if (m_request.maxRedirects > 0 && isRedirectStatus(status) &&
        curl_easy_header(m_easy, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK) {
        auto target = resolveUrl(m_url, location->value);
        if (!target) {
            m_failure = TransferError{TransferErrorKind::RedirectRefused,
                                      std::string("invalid redirect location: ") + location->value};
            return false;
        }
        auto checked = checkRedirect(std::move(*target));
        if (!checked) {
            m_failure = std::move(checked.error());
            return false;
        }
        m_redirectTarget = std::move(*checked);
        return true;
    }

    ResponseHead head;
    head.status = status;
    head.reason = m_reason;
    head.url = m_url;
    curl_header* previous = nullptr;
    while (curl_header* header = curl_easy_nextheader(m_easy, CURLH_HEADER, -1, previous)) {
        head.headers.emplace_back(header->name, header->value);
        previous = header;
    }
    m_headDelivered = true;
    try {
        if (m_handlers.onHead) {
            m_handlers.onHead(head);
        }
    } catch (const std::exception& error) {
        // The exception is caught here so that it does not unwind through libcurl's C code;
        // finishHop reports the stored failure.
        m_failure = TransferError{TransferErrorKind::Network,
                                  std::string("response handler failed: ") + error.what()};
        return false;
    }
    return true;
}

std::expected<std::string, TransferError> Transfer::checkRedirect(std::string target) const {
    // m_hops counts hops already followed: with a limit of 10 the tenth passes at 9 and the
    // eleventh is refused at 10. The limit and scheme rules come first, so redirectCheck is not
    // asked about a hop they refuse.
    if (m_hops >= m_request.maxRedirects) {
        return failure(TransferErrorKind::TooManyRedirects,
                       "too many redirects (more than " + std::to_string(m_request.maxRedirects) + ")");
    }
    const auto scheme = urlScheme(target);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        return failure(TransferErrorKind::RedirectRefused,
                       "redirect to a URL that is not http or https refused: " + target);
    }
    // The comparison is with the current hop, not the first URL, so going from http to https and
    // back to http is refused at the second step.
    if (*scheme == "http" && urlScheme(m_url) == "https") {
        return failure(TransferErrorKind::RedirectRefused, "redirect from https to http refused: " + target);
    }
    if (m_request.redirectCheck) {
        auto checked = m_request.redirectCheck(target);
        if (!checked) {
            return failure(TransferErrorKind::RedirectRefused, std::move(checked.error()));
        }
        return std::move(*checked);
    }
    return target;
}

size_t Transfer::onBodyPiece(std::span<const std::uint8_t> piece) {
    if (m_redirectTarget || !m_headDelivered) {
        return piece.size(); // the body of a redirect being followed
    }
    // The piece on which the handler asked for a pause was taken in full, so the pause starts with
    // the next one. Returning the pause code for the earlier piece would make libcurl deliver it
    // twice.
    if (m_pauseRequested) {
        return CURL_WRITEFUNC_PAUSE; // libcurl keeps this piece and hands it over again on resume
    }
    try {
        if (m_handlers.onBody && m_handlers.onBody(piece) == BodyFlow::Pause) {
            m_pauseRequested = true;
        }
    } catch (const std::exception& error) {
        m_failure =
            TransferError{TransferErrorKind::Network, std::string("body handler failed: ") + error.what()};
        return CURL_WRITEFUNC_ERROR;
    }
    return piece.size();
}

void Transfer::resume() {
    if (m_pauseRequested && m_easy != nullptr) {
        // Cleared before the call, because curl_easy_pause may deliver the held piece from inside
        // it. With the flag still set that piece would be held again, and clearing it afterwards
        // would lose a new pause asked for by onBody.
        m_pauseRequested = false;
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
}

Transfer::Next Transfer::finishHop(CURLcode result) {
    // A failure stored by a callback goes first: libcurl itself would report only a general write
    // error for the abort.
    if (m_failure) {
        m_outcome = std::unexpected(std::move(*m_failure));
        return Next::Finished;
    }
    if (result != CURLE_OK) {
        m_outcome = failure(TransferErrorKind::Network, networkError(result));
        return Next::Finished;
    }
    if (m_redirectTarget) {
        // followRedirect must come before configureHop: it needs m_status, which configureHop
        // clears, and it changes the URL, method, headers and body that configureHop reads.
        followRedirect(std::move(*m_redirectTarget));
        if (auto configured = configureHop(); !configured) {
            m_outcome = std::unexpected(std::move(configured.error()));
            return Next::Finished;
        }
        return Next::Restart;
    }
    if (!m_headDelivered) {
        m_outcome = failure(TransferErrorKind::Network, "the server sent no response");
        return Next::Finished;
    }
    m_outcome = {};
    return Next::Finished;
}

void Transfer::followRedirect(std::string target) {
    std::string& method = m_request.method;
    // As browsers do (Fetch standard): these turn the request into a GET without a body.
    const bool toGet = ((m_status == 301 || m_status == 302) && method == "POST") ||
                       (m_status == 303 && method != "GET" && method != "HEAD");
    // A POST answered with 302 goes on as a GET, but a PUT with 302 or a POST with 307 keeps its
    // method and body. A HEAD stays a HEAD after 303.
    if (toGet) {
        method = "GET";
        m_request.body.clear();
        removeHeaders(m_request.headers, {"Content-Type", "Content-Length", "Content-Encoding",
                                          "Content-Language", "Content-Location"});
    }
    // Credentials stay with the origin they were meant for.
    if (httpUrlOrigin(m_url) != httpUrlOrigin(target)) {
        removeHeaders(m_request.headers, {"Authorization", "Proxy-Authorization", "Cookie"});
    }
    m_url = std::move(target);
    ++m_hops;
}

std::string Transfer::networkError(CURLcode result) const {
    if (m_errorBuffer[0] != '\0') {
        return m_errorBuffer;
    }
    return curl_easy_strerror(result);
}

void Transfer::complete(std::expected<void, TransferError> outcome) {
    // Cleaning up the handle makes libcurl write the cookie file, so that happens before
    // onComplete runs.
    if (m_easy != nullptr) {
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    // The handlers are emptied before the call, so what onHead and onBody held is released by
    // then, and a second complete would call nothing.
    auto onComplete = std::move(m_handlers.onComplete);
    m_handlers = {};
    callCompletion(m_id, onComplete, std::move(outcome));
}

void callCompletion(TransferId id, const std::function<void(std::expected<void, TransferError>)>& onComplete,
                    std::expected<void, TransferError> outcome) {
    if (!onComplete) {
        return;
    }
    const bool succeeded = outcome.has_value();
    std::string failure;
    try {
        onComplete(std::move(outcome));
        return;
    } catch (const std::exception& error) {
        failure = std::string("completion handler failed: ") + error.what();
    }
    // The handler broke off on a success: it hears the error instead, as it would from onHead or
    // onBody, so that whoever waits for this transfer learns that it failed. A handler that fails on
    // an error as well has nobody left to tell but standard error.
    if (succeeded) {
        try {
            // The text is copied, not moved, because the line on standard error still needs it if
            // this call throws too.
            onComplete(std::unexpected(TransferError{TransferErrorKind::Network, failure}));
            return;
        } catch (const std::exception& error) {
            failure += std::string("; again on its error: ") + error.what();
        }
    }
    platform::writeStandardErrorLine("HTTP transfer " + std::to_string(id) + ": " + failure);
}

} // namespace launcher::net::detail
