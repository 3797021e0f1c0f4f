#pragma once

#include "encoding/bytes.hpp"
#include "net/http_header.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace launcher::net {

using encoding::Bytes;
using TransferId = std::uint64_t;

enum class CertificateCheck : std::uint8_t { Verify, AcceptInvalid };
enum class HostnameCheck : std::uint8_t { Verify, AcceptInvalid };

// Redirect hops followed when a request sets no limit of its own.
inline constexpr std::uint32_t defaultMaxRedirects = 10;

// Asked on the I/O thread before each redirect hop is followed, with the absolute target URL. The
// answer is the URL the hop goes to (the target as the check read it); an error refuses the hop
// and fails the transfer with that text.
using RedirectCheck = std::function<std::expected<std::string, std::string>(std::string_view target)>;

// Cookies kept in the client's memory only, for its life, and written nowhere.
struct MemoryCookies {};

// Where a request's cookies are kept: nowhere (std::monostate), in the client's memory, or in a
// cookie file. Every request naming the same place shares its cookies.
using CookieJar = std::variant<std::monostate, MemoryCookies, std::filesystem::path>;

struct Request {
    std::string method = "GET";
    std::string url;
    HeaderList headers;
    // Sent when not empty; a POST always sends its (possibly empty) body with a Content-Length.
    // GET and HEAD cannot carry one.
    Bytes body;
    // None: libcurl's own connect time-out. No overall time-out unless `timeout` is set.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> timeout;
    // 0 follows no redirect: the 3xx response is the response. More hops than the limit fail.
    std::uint32_t maxRedirects = defaultMaxRedirects;
    // Redirects go to http or https only and never from https to http, whatever this says.
    RedirectCheck redirectCheck;
    CertificateCheck certificates = CertificateCheck::Verify;
    HostnameCheck hostnames = HostnameCheck::Verify;
    // A cookie file is loaded on first use and written back after every transfer that uses it; a
    // new file is made with mode 0600.
    CookieJar cookies;
    // Sent as User-Agent unless `headers` holds one. Empty: none.
    std::string userAgent;
};

struct ResponseHead {
    unsigned status = 0;
    // The reason phrase on the status line as the server sent it; empty over HTTP/2.
    std::string reason;
    // The URL of this response, after redirects.
    std::string url;
    HeaderList headers;
};

enum class TransferErrorKind : std::uint8_t {
    InvalidRequest,   // refused before anything was sent
    Network,          // name resolution, connection, TLS, time-out, broken response
    RedirectRefused,  // a hop failed the redirect rules or the request's check
    TooManyRedirects, // more hops than the request's limit
    Cancelled,        // cancel() was called
    Stopped,          // the client stopped before the transfer ended
};

struct TransferError {
    TransferErrorKind kind;
    std::string message;
};

enum class BodyFlow : std::uint8_t { Proceed, Pause };

// Called on the I/O thread, in this order: onHead at most once (the final response, never a
// redirect that is followed), onBody for each piece of the body in order, onComplete exactly once
// for every started transfer. A piece answered with BodyFlow::Pause is taken; the transfer then
// receives nothing more until HttpClient::resume. Handlers must be quick; they may call start,
// resume and cancel, but not stop. An exception from onHead or onBody ends the transfer with that
// error; one from onComplete given a success calls onComplete a second time, with that error.
struct Handlers {
    std::function<void(const ResponseHead&)> onHead;
    std::function<BodyFlow(std::span<const std::uint8_t>)> onBody;
    std::function<void(std::expected<void, TransferError>)> onComplete;
};

} // namespace launcher::net
