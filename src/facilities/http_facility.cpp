/*
 * Answers the fetch operations by turning JSON arguments into calls on the network service, and
 * its results into JSON or bytes. "fetch" reads the configuration, attaches a scope check and
 * resolves with a request id. "fetch_send" takes that id and answers with the status, the headers
 * and another id, for the body, which the body operations take in turn. Bad arguments and errors
 * reported by the service reject the call with their text.
 */
#include "facilities/http_facility.hpp"

#include "bridge/arguments.hpp"
#include "bridge/scope_checks.hpp"

#include <limits>

namespace launcher::facilities {

namespace {

// The `rid` argument of the operations that take one.
std::expected<net::ResourceId, std::string> readResourceId(const bridge::Payload& payload,
                                                           std::string_view command) {
    return bridge::readArg<net::ResourceId>(payload, {.command = command,
                                                      .key = "rid",
                                                      .wording = bridge::Wording::Expected,
                                                      .typeName = "a resource id"});
}

// A null gives an empty list; the caller passes null when the key is absent, so both mean no
// headers. One malformed pair fails the whole list.
std::expected<net::HeaderList, std::string> readHeaders(const nlohmann::json& headers) {
    net::HeaderList list;
    if (headers.is_null()) {
        return list;
    }
    if (!headers.is_array()) {
        return std::unexpected("expected a list of name and value pairs");
    }
    for (const auto& pair : headers) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            return std::unexpected("expected a list of name and value pairs");
        }
        list.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return list;
}

// Null means no body at all, while an empty array gives a body of zero bytes; the optional keeps
// the two apart.
std::expected<std::optional<net::Bytes>, std::string> readData(const nlohmann::json& data) {
    if (data.is_null()) {
        return std::nullopt;
    }
    if (!data.is_array()) {
        return std::unexpected("expected a list of bytes");
    }
    net::Bytes bytes;
    bytes.reserve(data.size());
    for (const auto& byte : data) {
        // Negative numbers, fractions and strings are not unsigned and fail here. The limit is
        // tested at 64 bits, before the narrowing below, which would turn 256 into 0.
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
            return std::unexpected("expected a list of bytes");
        }
        bytes.push_back(byte.get<std::uint8_t>());
    }
    return bytes;
}

nlohmann::json headersJson(const net::HeaderList& headers) {
    // Made an array from the start, so that a response without headers gives [] and not null.
    auto list = nlohmann::json::array();
    for (const auto& header : headers) {
        list.push_back({header.first, header.second});
    }
    return list;
}

} // namespace

// Fields are checked in a fixed order, and the first bad one decides the error text. An optional
// field that is absent or null leaves the default of ClientConfig in place.
std::expected<net::ClientConfig, std::string> readClientConfig(const bridge::Payload& payload) {
    const auto clientConfig = bridge::readArg<bridge::JsonMap>(
        payload, {.command = "fetch", .key = "clientConfig", .wording = bridge::Wording::Missing});
    if (!clientConfig) {
        return std::unexpected(clientConfig.error());
    }
    const nlohmann::json& input = clientConfig->get();
    const auto fail = [](std::string_view reason) {
        return std::unexpected(bridge::invalidArgsText("clientConfig", "fetch", reason));
    };
    net::ClientConfig config;
    // The contains tests must come first, because at() throws on a missing key.
    if (!input.contains("method") || !input.at("method").is_string() || !input.contains("url") ||
        !input.at("url").is_string()) {
        return fail("expected a method and a url");
    }
    config.method = input.at("method").get<std::string>();
    config.url = input.at("url").get<std::string>();
    auto headers = readHeaders(input.value("headers", nlohmann::json()));
    if (!headers) {
        return fail(headers.error());
    }
    config.headers = std::move(*headers);
    auto data = readData(input.value("data", nlohmann::json()));
    if (!data) {
        return fail(data.error());
    }
    config.data = std::move(*data);
    if (const auto found = input.find("maxRedirections"); found != input.end() && !found->is_null()) {
        // Compared at 64 bits, because reading straight into 32 would wrap: 4294967296 would
        // become 0 redirections.
        if (!found->is_number_unsigned() ||
            found->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
            return fail("expected maxRedirections to be a non-negative integer");
        }
        config.maxRedirections = found->get<std::uint32_t>();
    }
    if (const auto found = input.find("connectTimeout"); found != input.end() && !found->is_null()) {
        if (!found->is_number_unsigned()) {
            return fail("expected connectTimeout to be a non-negative integer");
        }
        config.connectTimeout = found->get<std::uint64_t>();
    }
    if (const auto found = input.find("proxy"); found != input.end() && !found->is_null()) {
        config.proxy = true;
    }
    if (const auto found = input.find("danger"); found != input.end() && !found->is_null()) {
        if (!found->is_object()) {
            return fail("expected danger to be an object");
        }
        // A flag left out counts as false, so an empty object sets neither.
        config.danger = net::DangerSettings{found->value("acceptInvalidCerts", false),
                                            found->value("acceptInvalidHostnames", false)};
    }
    return config;
}

// Keep this list in step with invoke, whose last branch handles any name it does not recognise as
// "fetch_cancel".
bool HttpFacility::offers(std::string_view operation) const {
    return operation == "fetch" || operation == "fetch_send" || operation == "fetch_read_body" ||
           operation == "fetch_cancel_body" || operation == "fetch_cancel";
}

void HttpFacility::invoke(std::string_view operation, bridge::Invocation call) {
    // Split off before the id is read, because this operation creates the id and its payload has
    // none to give.
    if (operation == "fetch") {
        prepare(call);
        return;
    }
    const std::string command(operation);
    // The remaining operations all need an id, so it is read once here, and a bad one rejects the
    // call before the service is touched.
    auto rid = readResourceId(call.payload, command);
    if (!rid) {
        call.responder.reject(rid.error());
        return;
    }
    // The callbacks capture a copy of this, since `call` is gone once invoke returns and an answer
    // may come later.
    const bridge::Responder responder = call.responder;
    if (operation == "fetch_send") {
        m_service->send(*rid, [responder](std::expected<net::FetchResponse, std::string> response) {
            if (!response) {
                responder.reject(response.error());
                return;
            }
            // The `rid` sent back is the response's body id, not the request id that came in.
            responder.resolve({{"status", response->status},
                               {"statusText", response->statusText},
                               {"url", response->url},
                               {"headers", headersJson(response->headers)},
                               {"rid", response->body}});
        });
    } else if (operation == "fetch_read_body") {
        m_service->readBody(*rid, [responder](std::expected<net::Bytes, std::string> chunk) {
            if (!chunk) {
                responder.reject(chunk.error());
                return;
            }
            responder.resolveBytes(std::move(*chunk));
        });
    } else if (operation == "fetch_cancel_body") {
        // Cancelling has no callback: the call resolves without a value as soon as the service
        // returns.
        m_service->cancelBody(*rid);
        responder.resolve();
    } else {
        m_service->cancel(*rid);
        responder.resolve();
    }
}

// The configuration is read in full before the service is called, so a bad argument leaves no
// request behind.
void HttpFacility::prepare(const bridge::Invocation& call) {
    auto config = readClientConfig(call.payload);
    if (!config) {
        call.responder.reject(config.error());
        return;
    }
    // The scope is checked when the request is prepared and again at every redirect hop.
    net::ScopeCheck scope = [scopes = call.scopes](std::string_view url) -> std::expected<std::string, std::string> {
        // Works on the scopes held by the lambda, not on `call`, because redirects are followed
        // after this function has returned.
        const auto checked = bridge::checkFetchUrl(url, scopes);
        if (!checked) {
            return std::unexpected(checked.error());
        }
        // Hands back the serialized form of the URL that passed the check, not the text that came
        // in, so the service receives exactly what was checked.
        return checked->serialize();
    };
    auto rid = m_service->fetch(std::move(*config), std::move(scope));
    if (!rid) {
        call.responder.reject(rid.error());
        return;
    }
    call.responder.resolve(*rid);
}

} // namespace launcher::facilities
