/*
 * Points new HTTP clients at test servers through environment variables and turns the asynchronous
 * calls of HttpClient and FetchService into blocking ones. The blocking helpers hand an
 * AsyncResult's callback to the call and wait in get(). fetchAll chains the steps of a fetch and
 * returns the first error it meets.
 */
#include "loopback.hpp"

#include "encoding/utf8.hpp"
#include "net/curl_url.hpp"
#include "support/async_result.hpp"
#include "support/environment.hpp"
#include "support/test_server.hpp"

#include <stdexcept>

namespace launcher::net {

void useTestHooks(const std::vector<std::string>& connectTo, TestCa ca) {
    std::string joined;
    for (const std::string& entry : connectTo) {
        // Entries are separated by commas with none in front: "a" and "b" give "a,b".
        joined += (joined.empty() ? "" : ",") + entry;
    }
    test::setEnvironmentVariable("LAUNCHER_TEST_CONNECT_TO", joined);
    const test::TestCertificates& certificates = test::testCertificates();
    test::setEnvironmentVariable(
        "LAUNCHER_TEST_CA_FILE",
        encoding::pathToUtf8(ca == TestCa::Trusted ? certificates.caFile : certificates.otherCaFile));
}

std::expected<std::string, std::string> launcherHostScope(std::string_view url) {
    // Compares the parsed origin and not the text, so a host that merely begins with the
    // launcher's name is refused.
    if (httpUrlOrigin(url) == UrlOrigin{"https", "launcher.tarvel.invalid", 443}) {
        return std::string(url);
    }
    return std::unexpected("url not allowed on the configured scope: " + std::string(url));
}

Collected runTransfer(HttpClient& http, Request request) {
    // Shared with the handlers, so it lives as long as either side needs it.
    auto collected = std::make_shared<Collected>();
    test::AsyncResult<std::expected<void, TransferError>> done;
    http.start(std::move(request), {[collected](const ResponseHead& head) { collected->head = head; },
                                    [collected](std::span<const std::uint8_t> piece) {
                                        collected->body.append(piece.begin(), piece.end());
                                        return BodyFlow::Proceed;
                                    },
                                    done.callback()});
    // Blocks until completion, so never call this from a handler on the client's thread.
    collected->outcome = done.get();
    return *collected;
}

std::expected<FetchResponse, std::string> sendNow(FetchService& fetch, ResourceId request) {
    test::AsyncResult<std::expected<FetchResponse, std::string>> sent;
    fetch.send(request, sent.callback());
    return sent.get();
}

std::expected<std::string, std::string> readAll(FetchService& fetch, ResourceId body) {
    std::string text;
    for (;;) {
        test::AsyncResult<std::expected<Bytes, std::string>> read;
        fetch.readBody(body, read.callback());
        auto answer = read.get();
        if (!answer) {
            return std::unexpected(answer.error());
        }
        // Tested first, because the end marker is a single byte and would fail the length check
        // below. The text "hi" comes as 'h', 'i', 0 and then a lone 1.
        if (*answer == Bytes{1}) {
            return text;
        }
        // A data piece holds at least one byte before its marker, so a lone 0 is refused too.
        if (answer->size() < 2 || answer->back() != 0) {
            throw std::runtime_error("a body piece without its 0 marker");
        }
        text.append(answer->begin(), answer->end() - 1);
    }
}

std::expected<Fetched, std::string> fetchAll(FetchService& fetch, ClientConfig config) {
    const auto request = fetch.fetch(std::move(config), launcherHostScope);
    if (!request) {
        return std::unexpected(request.error());
    }
    auto response = sendNow(fetch, *request);
    if (!response) {
        return std::unexpected(response.error());
    }
    auto body = readAll(fetch, response->body);
    if (!body) {
        return std::unexpected(body.error());
    }
    return Fetched{std::move(*response), std::move(*body)};
}

} // namespace launcher::net
