/*
 * Keeps prepared requests and response bodies in two tables under numeric ids and connects them to
 * the HTTP client's callbacks. fetch() validates and stores a request; send() answers a data: URL
 * from memory or starts a transfer, whose head moves the entry from the request table to the body
 * table, where readBody() drains it. The handlers hold the shared state themselves, so they can
 * still run after the service is gone. The callers' callbacks are called with the mutex released,
 * so they may call the service again.
 */
#include "net/fetch_service.hpp"

#include "build_settings.hpp"
#include "encoding/text.hpp"
#include "net/curl_url.hpp"
#include "net/data_url.hpp"
#include "net/fetch_headers.hpp"
#include "net/reason_phrase.hpp"
#include "net/response_body.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <variant>

namespace launcher::net {
namespace {

struct PreparedRequest {
    // For http and https this is the scope check's reading of the URL, for data: the page's own
    // text.
    std::string url;
    std::variant<Request, DataUrl> content;
    std::optional<TransferId> transfer; // once sent over the network
};

// What the handlers of one network exchange share; touched on the I/O thread only.
struct Exchange {
    // Emptied when it is called. While `body` is null no head has arrived, and that tells
    // onComplete whether send() still waits for its answer.
    FetchService::SendDone done;
    std::shared_ptr<ResponseBody> body;
};

std::string invalidId(ResourceId id) {
    return "resource id " + std::to_string(id) + " is invalid";
}

std::string describe(const TransferError& error, const std::string& url) {
    // Only network errors get the URL added; others, such as "request cancelled", reach the page
    // word for word.
    if (error.kind == TransferErrorKind::Network) {
        return "error sending request for url (" + url + "): " + error.message;
    }
    return error.message;
}

// The methods the Fetch standard writes in upper case whatever case they come in.
std::string normaliseMethod(std::string method) {
    static constexpr std::array<std::string_view, 6> known{"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"};
    for (const std::string_view name : known) {
        if (encoding::equalsIgnoringAsciiCase(method, name)) {
            return std::string(name);
        }
    }
    // Other methods keep their case: "post" becomes "POST", but "patch" stays "patch".
    return method;
}

} // namespace

std::string defaultFetchUserAgent() {
    return "tarvel-launcher-http/" + std::string(build::version);
}

struct FetchService::Shared {
    Shared(HttpClient& client, FetchSettings fetchSettings)
        : http(client), settings(std::move(fetchSettings)) {}

    HttpClient& http;
    const FetchSettings settings;

    std::mutex mutex; // guards the members below
    ResourceId nextId = 1;
    std::unordered_map<ResourceId, PreparedRequest> requests;
    std::unordered_map<ResourceId, std::shared_ptr<ResponseBody>> bodies;
};

FetchService::FetchService(HttpClient& http, FetchSettings settings)
    : m_shared(std::make_shared<Shared>(http, std::move(settings))) {}

FetchService::~FetchService() {
    // Ids and bodies are collected under the lock and acted on after it, so that neither cancel()
    // nor release() runs while the mutex is held.
    std::vector<TransferId> transfers;
    std::unordered_map<ResourceId, std::shared_ptr<ResponseBody>> bodies;
    {
        const std::lock_guard lock(m_shared->mutex);
        for (auto& [id, request] : m_shared->requests) {
            if (request.transfer) {
                transfers.push_back(*request.transfer);
            }
        }
        bodies.swap(m_shared->bodies);
    }
    for (const TransferId transfer : transfers) {
        m_shared->http.cancel(transfer);
    }
    for (auto& [id, body] : bodies) {
        body->release();
    }
}

std::expected<ResourceId, std::string> FetchService::fetch(ClientConfig config, ScopeCheck scope) {
    // The headers, the method and the scheme are checked for every URL, even a data: URL, which
    // then uses neither headers nor method.
    auto headers = checkRequestHeaders(config.headers);
    if (!headers) {
        return std::unexpected(std::move(headers.error()));
    }
    const std::string method = normaliseMethod(std::move(config.method));
    if (!isToken(method)) {
        return std::unexpected("invalid HTTP method: " + method);
    }
    const auto scheme = urlScheme(config.url);
    if (!scheme) {
        return std::unexpected("invalid URL: " + config.url);
    }

    // The empty DataUrl only fills the variant; both branches that reach the end of the function
    // replace it.
    PreparedRequest prepared{config.url, DataUrl{}, std::nullopt};
    if (*scheme == "data") {
        auto decoded = decodeDataUrl(config.url);
        if (!decoded) {
            return std::unexpected(std::move(decoded.error()));
        }
        prepared.content = std::move(*decoded);
    } else if (*scheme == "http" || *scheme == "https") {
        // The page's text must parse before the scope check sees it, and the check's answer must
        // parse too, because from here on the answer takes the text's place.
        if (!httpUrlOrigin(config.url)) {
            return std::unexpected("invalid URL: " + config.url);
        }
        auto allowed = scope(config.url);
        if (!allowed) {
            return std::unexpected(std::move(allowed.error()));
        }
        if (!httpUrlOrigin(*allowed)) {
            return std::unexpected("invalid URL: " + *allowed);
        }
        prepared.url = std::move(*allowed);
        // Danger settings with both flags false ask for nothing unusual and pass.
        if (config.danger && (config.danger->acceptInvalidCerts || config.danger->acceptInvalidHostnames)) {
            return std::unexpected("dangerous settings used but are not enabled");
        }
        if (config.proxy) {
            return std::unexpected("proxy settings are not supported");
        }
        // Missing data and empty data are treated alike, so a GET with an empty body is accepted.
        Bytes body = config.data.value_or(Bytes{});
        if ((method == "GET" || method == "HEAD") && !body.empty()) {
            return std::unexpected("request with GET/HEAD method cannot have body");
        }

        const FetchSettings& settings = m_shared->settings;
        Request request;
        request.method = method;
        request.url = prepared.url;
        // Must come before the body is moved below, since body.empty() decides whether
        // Content-Length 0 is added.
        request.headers = completeRequestHeaders(
            std::move(*headers), {method, !body.empty(), settings.origin, settings.userAgent});
        request.body = std::move(body);
        if (config.connectTimeout) {
            // The page's 64-bit number is capped at the largest long: where long has 32 bits,
            // 5000000000 becomes 2147483647 milliseconds.
            request.connectTimeout = std::chrono::milliseconds(
                std::min<std::uint64_t>(*config.connectTimeout, std::numeric_limits<long>::max()));
        }
        request.maxRedirects = config.maxRedirections.value_or(defaultMaxRedirects);
        // Moved only now, after its last use above; the request carries it along for the redirect
        // hops.
        request.redirectCheck = std::move(scope);
        if (settings.cookieFolder) {
            std::error_code ignored; // without the folder the cookies just are not kept
            std::filesystem::create_directories(*settings.cookieFolder, ignored);
            request.cookies = *settings.cookieFolder / ".cookies";
        } else {
            request.cookies = MemoryCookies{};
        }
        prepared.content = std::move(request);
    } else {
        return std::unexpected("scheme " + *scheme + " not supported");
    }

    // Taken only for the insertion, so the scope check and the creation of the cookie folder do
    // not hold up other callers.
    const std::lock_guard lock(m_shared->mutex);
    const ResourceId id = m_shared->nextId++;
    m_shared->requests.emplace(id, std::move(prepared));
    return id;
}

void FetchService::send(ResourceId requestId, SendDone done) {
    // A copy of its own keeps the tables and the mutex alive even if `done` destroys the service.
    const std::shared_ptr<Shared> shared = m_shared;
    std::unique_lock lock(shared->mutex);
    const auto found = shared->requests.find(requestId);
    // A set transfer means that the request was sent before and its content moved out, so a second
    // send() is refused like an unknown id.
    if (found == shared->requests.end() || found->second.transfer) {
        lock.unlock();
        done(std::unexpected(invalidId(requestId)));
        return;
    }
    PreparedRequest& prepared = found->second;

    if (auto* data = std::get_if<DataUrl>(&prepared.content)) {
        // The whole body is there already: it is pushed and finished before its id is given out,
        // and `done` runs on the calling thread.
        auto body = std::make_shared<ResponseBody>();
        body->push(data->body);
        body->finish({});
        const ResourceId bodyId = shared->nextId++;
        shared->bodies.emplace(bodyId, body);
        FetchResponse response{200, "OK", prepared.url, {{"content-type", data->mimeType}}, bodyId};
        shared->requests.erase(found);
        lock.unlock();
        done(std::move(response));
        return;
    }

    // Reserved under the lock, so that cancel() from another thread finds the id before the start.
    const TransferId transfer = shared->http.reserve();
    prepared.transfer = transfer;
    // The content is moved out but the entry stays, so that cancel() can look up the transfer
    // until the head or the completion erases it.
    Request request = std::get<Request>(std::move(prepared.content));
    const std::string url = prepared.url;
    lock.unlock();

    auto exchange = std::make_shared<Exchange>(Exchange{std::move(done), nullptr});
    Handlers handlers;
    // Under one lock the request's entry goes and the body's appears. From then on cancel() with
    // the request id does nothing, and cancelBody() is the way to abort.
    handlers.onHead = [shared, requestId, transfer, exchange](const ResponseHead& head) {
        HttpClient& http = shared->http;
        exchange->body = std::make_shared<ResponseBody>(ResponseBody::Control{
            [&http, transfer] { http.resume(transfer); }, [&http, transfer] { http.cancel(transfer); }});
        FetchResponse response{
            head.status, std::string(standardReasonPhrase(head.status, ReasonPhrases::Rfc9110).value_or("")),
            head.url, head.headers, 0};
        {
            const std::lock_guard guard(shared->mutex);
            shared->requests.erase(requestId);
            response.body = shared->nextId++;
            shared->bodies.emplace(response.body, exchange->body);
        }
        // Exchanging with null drops the callback and what it captured as soon as it has been
        // called, though the exchange lives on with the handlers.
        std::exchange(exchange->done, nullptr)(std::move(response));
    };
    handlers.onBody = [exchange](std::span<const std::uint8_t> piece) {
        return exchange->body ? exchange->body->push(piece) : BodyFlow::Proceed;
    };
    // A transfer that ends after its head reports to the reader of the body, one that ends before
    // it to send(). A connection lost halfway through a download is thus an error of readBody(),
    // since send() has already succeeded.
    handlers.onComplete = [shared, requestId, url, exchange](std::expected<void, TransferError> outcome) {
        if (exchange->body) {
            if (outcome) {
                exchange->body->finish({});
            } else {
                exchange->body->finish(std::unexpected("error reading the response body from url (" + url +
                                                       "): " + outcome.error().message));
            }
            return;
        }
        {
            const std::lock_guard guard(shared->mutex);
            shared->requests.erase(requestId);
        }
        // A transfer can also end without an error and without a head; send() must still be
        // answered, so that case has its own text.
        const std::string error =
            outcome ? std::string("no response from url (" + url + ")") : describe(outcome.error(), url);
        std::exchange(exchange->done, nullptr)(std::unexpected(error));
    };
    shared->http.start(transfer, std::move(request), std::move(handlers));
}

void FetchService::readBody(ResourceId bodyId, ReadDone done) {
    const std::shared_ptr<Shared> shared = m_shared;
    std::shared_ptr<ResponseBody> body;
    {
        const std::lock_guard lock(shared->mutex);
        if (const auto found = shared->bodies.find(bodyId); found != shared->bodies.end()) {
            body = found->second;
        }
    }
    if (!body) {
        done(std::unexpected(invalidId(bodyId)));
        return;
    }
    // The body itself answers, so it outlives the call; a refused second read releases nothing.
    ResponseBody* const reading = body.get();
    body->read([shared, bodyId, reading, done = std::move(done)](std::expected<Bytes, std::string> answer) {
        // The single byte 1 marks the end and cannot be mistaken for data: a piece holding just
        // the byte 1 arrives as {1, 0}. An error releases the body only if the body itself failed.
        if (answer ? *answer == Bytes{1} : reading->failed()) {
            const std::lock_guard lock(shared->mutex);
            shared->bodies.erase(bodyId);
        }
        done(std::move(answer));
    });
}

void FetchService::cancelBody(ResourceId bodyId) {
    std::shared_ptr<ResponseBody> body;
    {
        const std::lock_guard lock(m_shared->mutex);
        const auto found = m_shared->bodies.find(bodyId);
        if (found == m_shared->bodies.end()) {
            return;
        }
        // Taken out of the table under the lock, so a second call with the same id finds nothing;
        // the release follows outside the lock.
        body = std::move(found->second);
        m_shared->bodies.erase(found);
    }
    body->release();
}

void FetchService::cancel(ResourceId requestId) {
    TransferId transfer = 0;
    {
        const std::lock_guard lock(m_shared->mutex);
        const auto found = m_shared->requests.find(requestId);
        if (found == m_shared->requests.end()) {
            return;
        }
        // An unsent request has no callback waiting and is simply forgotten. A sent one keeps its
        // entry here, and onComplete erases it when the cancellation comes through.
        if (!found->second.transfer) {
            m_shared->requests.erase(found);
            return;
        }
        transfer = *found->second.transfer;
    }
    m_shared->http.cancel(transfer);
}

} // namespace launcher::net
