#pragma once

// Shared pieces of the loopback tests: the test hooks pointed at test servers, the launcher
// host's fetch scope, and blocking helpers around the asynchronous calls.

#include "net/fetch_service.hpp"
#include "net/http_client.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::net {

inline constexpr std::string_view launcherUrl = "https://launcher.tarvel.invalid";

// The CA the test hooks trust: the one that signed the test server's certificate, or another
// (rather than none: under Wine, Schannel without a CA file verifies nothing).
enum class TestCa { Trusted, Untrusted };

// Sets the test hooks' environment for HTTP clients made from now on.
void useTestHooks(const std::vector<std::string>& connectTo, TestCa ca = TestCa::Trusted);

// The program's fetch scope: https on the launcher host at the default port.
std::expected<std::string, std::string> launcherHostScope(std::string_view url);

struct Collected {
    std::optional<ResponseHead> head;
    std::string body;
    std::expected<void, TransferError> outcome;
};

// Runs one transfer to its end.
Collected runTransfer(HttpClient& http, Request request);

std::expected<FetchResponse, std::string> sendNow(FetchService& fetch, ResourceId request);

// Reads a body to its end marker, checking that every piece ends in the byte 0.
std::expected<std::string, std::string> readAll(FetchService& fetch, ResourceId body);

// Prepares, sends and reads a whole request.
struct Fetched {
    FetchResponse response;
    std::string body;
};
std::expected<Fetched, std::string> fetchAll(FetchService& fetch, ClientConfig config);

} // namespace launcher::net
