#pragma once

// Loopback HTTPS for tests: a test CA made at test time, and a test server process
// (https_test_server.py, whose header describes the routes) started and stopped by the test. On
// POSIX the test starts both itself; a Windows test program, under Wine, has them made by the
// test broker that runs it (test_server_broker.py).
//
//   const auto& certs = launcher::test::testCertificates();
//   launcher::test::TestServer server(nlohmann::json::array({{{"path", "/stats.json"}, {"body", "[]"}}}));
//   launcher::test::setEnvironmentVariable("LAUNCHER_TEST_CA_FILE", encoding::pathToUtf8(certs.caFile));
//   launcher::test::setEnvironmentVariable("LAUNCHER_TEST_CONNECT_TO", server.connectTo());
//   ... requests to https://launcher.tarvel.invalid/stats.json reach the server ...
//   server.requests();  // what arrived, in order

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher::test {

// The host names the server certificate is made for (plus 127.0.0.1): the launcher's, and another
// host for tests that leave it. (Under Wine, Schannel with a CA file matches no IP address.)
inline constexpr std::string_view testHost = "launcher.tarvel.invalid";
inline constexpr std::string_view otherTestHost = "other.tarvel.invalid";

struct TestCertificates {
    std::filesystem::path caFile;      // PEM, the test CA
    std::filesystem::path certFile;    // PEM, the server certificate for both hosts and 127.0.0.1
    std::filesystem::path keyFile;     // PEM, its key
    std::filesystem::path otherCaFile; // PEM, a CA that signed nothing
};

// Made once per test program with make-test-certs.sh into a temporary folder (on Windows, by the
// broker).
const TestCertificates& testCertificates();

struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first value of a header, by name in any case.
    std::optional<std::string> header(std::string_view name) const;
};

enum class Transport { Https, Http };

class TestServer {
public:
    // `routes`: the array of routes (see https_test_server.py).
    explicit TestServer(const nlohmann::json& routes, Transport transport = Transport::Https);
    ~TestServer();

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    std::uint16_t port() const { return m_port; }

    // A connect-to entry that sends requests for host:port (as in the URL) to this server.
    std::string connectTo(std::string_view host = testHost, unsigned urlPort = 443) const;

    // Replaces the routes; requests that arrive afterwards see the new ones.
    void setRoutes(const nlohmann::json& routes);

    // Requests and connections seen so far.
    std::vector<RecordedRequest> requests() const;
    std::size_t connections() const;

private:
    std::vector<nlohmann::json> logEntries() const;

    class Process; // the running server, as each system starts it
    std::unique_ptr<Process> m_process;
    std::filesystem::path m_folder; // routes.json and log.jsonl
    std::uint16_t m_port = 0;
};

} // namespace launcher::test
