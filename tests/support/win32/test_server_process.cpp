// The test CA and the server process, made by the test broker: a Windows program under Wine cannot
// start the Linux ones itself.
#include "support/test_server.hpp"
#include "support/win32/broker.hpp"

namespace launcher::test {

const TestCertificates& testCertificates() {
    static const TestCertificates certificates = [] {
        const std::filesystem::path folder = brokerCertificates();
        return TestCertificates{folder / "ca.pem", folder / "server.pem", folder / "server.key",
                                folder / "other-ca.pem"};
    }();
    return certificates;
}

// A server the broker runs for as long as the control connection stays open.
class TestServer::Process {
public:
    explicit Process(Transport transport)
        : m_connection(
              {{"request", "server"}, {"transport", transport == Transport::Https ? "https" : "http"}}) {
        const nlohmann::json answer = m_connection.answer();
        m_port = answer.at("port").get<std::uint16_t>();
        m_folder = brokerPath(answer.at("folder"));
    }

    std::uint16_t port() const { return m_port; }
    const std::filesystem::path& folder() const { return m_folder; }

private:
    BrokerConnection m_connection;
    std::uint16_t m_port = 0;
    std::filesystem::path m_folder;
};

TestServer::TestServer(const nlohmann::json& routes, Transport transport)
    : m_process(std::make_unique<Process>(transport)), m_folder(m_process->folder()),
      m_port(m_process->port()) {
    setRoutes(routes);
}

TestServer::~TestServer() = default;

} // namespace launcher::test
