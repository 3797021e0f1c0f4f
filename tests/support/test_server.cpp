/*
 * Talks to a running test server through two files in its folder: routes go out in routes.json,
 * and what the server saw comes back in log.jsonl, one JSON object per line. Requests and
 * connections are both read from that log, told apart by the "event" value. Nothing is cached, so
 * a later call rereads the log from the start and can return more.
 */
#include "support/test_server.hpp"

#include "encoding/base64.hpp"
#include "encoding/text.hpp"

#include <fstream>

namespace launcher::test {
namespace {

void writeFileAtomically(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        // The inner block closes, and so flushes, the stream before the rename. Renaming earlier
        // could put a truncated file in place, where a reader should find either the old text or
        // the whole new one.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::filesystem::rename(temporary, file);
}

std::string decodedBody(const std::string& base64) {
    const auto bytes = encoding::decodeBase64(base64);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

} // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (encoding::equalsIgnoringAsciiCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::string TestServer::connectTo(std::string_view host, unsigned urlPort) const {
    return std::string(host) + ":" + std::to_string(urlPort) + ":127.0.0.1:" + std::to_string(m_port);
}

void TestServer::setRoutes(const nlohmann::json& routes) {
    writeFileAtomically(m_folder / "routes.json", nlohmann::json{{"routes", routes}}.dump());
}

std::vector<nlohmann::json> TestServer::logEntries() const {
    std::vector<nlohmann::json> entries;
    std::ifstream log(m_folder / "log.jsonl");
    std::string line;
    while (std::getline(log, line)) {
        if (!line.empty()) {
            // With exceptions off, a line that is not valid JSON, such as a half-written last one,
            // becomes a discarded value; the callers' is_object() checks then skip it.
            entries.push_back(nlohmann::json::parse(line, nullptr, false));
        }
    }
    return entries;
}

std::vector<RecordedRequest> TestServer::requests() const {
    std::vector<RecordedRequest> requests;
    for (const nlohmann::json& entry : logEntries()) {
        if (entry.is_object() && entry.value("event", "") == "request") {
            RecordedRequest request{entry["method"],
                                    entry["target"],
                                    entry["path"],
                                    {},
                                    decodedBody(entry["body"].get<std::string>())};
            for (const auto& header : entry["headers"]) {
                request.headers.emplace_back(header[0], header[1]);
            }
            requests.push_back(std::move(request));
        }
    }
    return requests;
}

std::size_t TestServer::connections() const {
    std::size_t count = 0;
    for (const nlohmann::json& entry : logEntries()) {
        count += entry.is_object() && entry.value("event", "") == "connection" ? 1 : 0;
    }
    return count;
}

} // namespace launcher::test
