// The test broker that runs a Windows test program under Wine (test_server_broker.py, whose
// header describes the requests): it starts, on this machine, what a Windows program cannot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace launcher::test {

// One control connection carrying one request. It stays open as long as what it asked for is
// needed: a test server runs until its connection closes.
class BrokerConnection {
public:
    explicit BrokerConnection(const nlohmann::json& request);
    // Closes this end and waits until the broker has closed its own, that is, until it has ended
    // what the request started.
    ~BrokerConnection();

    BrokerConnection(const BrokerConnection&) = delete;
    BrokerConnection& operator=(const BrokerConnection&) = delete;

    // The answer line; an {"error": ...} answer throws.
    nlohmann::json answer();

private:
    std::uintptr_t m_socket;
};

// One request and its answer.
nlohmann::json askBroker(const nlohmann::json& request);

// A Windows path from the broker (ASCII, through drive Z:).
std::filesystem::path brokerPath(const nlohmann::json& text);

// The folder of the test CA the broker made: TARVEL_TEST_CERTIFICATES.
std::filesystem::path brokerCertificates();

} // namespace launcher::test
