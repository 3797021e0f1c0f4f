#pragma once

#include "net/http_client.hpp"
#include "net/http_header.hpp"
#include "net/http_request.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::net {

// Numbers the page holds for prepared requests and response bodies; one sequence for both.
using ResourceId = std::uint32_t;

struct DangerSettings {
    bool acceptInvalidCerts = false;
    bool acceptInvalidHostnames = false;
};

// The page's request description (its `clientConfig`).
struct ClientConfig {
    std::string method = "GET";
    std::string url;
    HeaderList headers;
    std::optional<Bytes> data;
    std::optional<std::uint32_t> maxRedirections; // 0: no redirect is followed
    std::optional<std::uint64_t> connectTimeout;  // milliseconds
    bool proxy = false;                           // whether the page gave proxy settings
    std::optional<DangerSettings> danger;
};

// Whether a URL lies within the scope the page's call was granted. The answer is the URL as the
// check read it, which is what is sent, so that nothing reads the page's text differently from the
// check; the error is the refusal text ("url not allowed on the configured scope: URL"). Asked when
// the request is prepared and again for every redirect hop, then on the HTTP client's I/O thread.
using ScopeCheck = std::function<std::expected<std::string, std::string>(std::string_view url)>;

struct FetchResponse {
    unsigned status = 0;
    std::string statusText; // the standard reason phrase; empty for a code without one
    std::string url;        // after redirects
    HeaderList headers;
    ResourceId body = 0;
};

struct FetchSettings {
    std::string origin; // sent as Origin with every request, e.g. "tarvel://localhost"
    // The per-user folder that holds the cookie file ".cookies"; none: the cookies are kept in
    // memory only, for the life of the HTTP client.
    std::optional<std::filesystem::path> cookieFolder;
    std::string userAgent; // sent unless the page gives one; see defaultFetchUserAgent
};

// "tarvel-launcher-http/" and the program's version.
std::string defaultFetchUserAgent();

// The host side of the page's scoped HTTP fetch: prepare (`fetch`), send, read body, release body,
// cancel. Every refusal is made by fetch(), before anything is sent. Redirects are followed only to
// targets that pass the same scope check, and never from https to http.
//
// Thread-safe. Answers of send() and readBody() come through their callbacks, on the HTTP client's
// I/O thread or at once on the calling thread; callers post them where they need them. The
// HttpClient must outlive the service.
class FetchService {
public:
    using SendDone = std::function<void(std::expected<FetchResponse, std::string>)>;
    // The next bytes followed by the byte 0, or the single byte 1 at the end of the body.
    using ReadDone = std::function<void(std::expected<Bytes, std::string>)>;

    FetchService(HttpClient& http, FetchSettings settings);
    // Aborts the transfers still running; their callbacks still come.
    ~FetchService();

    FetchService(const FetchService&) = delete;
    FetchService& operator=(const FetchService&) = delete;

    // Checks and prepares a request; the answer is the request's id.
    std::expected<ResourceId, std::string> fetch(ClientConfig config, ScopeCheck scope);

    // Sends a prepared request; the answer comes when the response head has arrived. The body's
    // id in the answer is then read with readBody().
    void send(ResourceId request, SendDone done);

    // The next piece of a body; waits for the network when nothing is buffered. A body is released
    // once its end or error has been read.
    void readBody(ResourceId body, ReadDone done);

    // Releases a body, aborting its transfer if it still runs. Unknown ids are ignored.
    void cancelBody(ResourceId body);

    // Aborts a request: a waiting send() then fails with "request cancelled". Unknown ids are
    // ignored.
    void cancel(ResourceId request);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace launcher::net
