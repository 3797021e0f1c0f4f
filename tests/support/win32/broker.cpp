/*
 * Sends one JSON request per loopback TCP connection to the test broker and reads back one line of
 * JSON. Constructing a BrokerConnection connects and sends, answer() reads, and destruction waits
 * for the broker's end to close. askBroker() does all of this in one call, so it suits requests
 * whose effect need not outlast the answer. The port and the certificate folder come from
 * environment variables.
 */
#include "support/win32/broker.hpp"

#include "encoding/utf8.hpp"
#include "support/win32/winsock.hpp"

#include <cstdlib>
#include <string>

namespace launcher::test {
namespace {

constexpr DWORD answerTimeoutMs = 120000; // the broker may have to start Python on a loaded machine

std::string variable(const char* name) {
    // Set by the broker before this program started, in ASCII.
    const char* value = std::getenv(name);
    if (value == nullptr) {
        throw std::runtime_error(
            std::string(name) + " is not set: run this program through test_server_broker.py, as ctest does");
    }
    return value;
}

SOCKET connectToBroker() {
    startWinsock();
    const SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::stoi(variable("TARVEL_TEST_BROKER_PORT"))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connection == INVALID_SOCKET ||
        connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Read before closesocket(), which may replace the thread's last error.
        const int error = WSAGetLastError();
        closesocket(connection);
        throw std::runtime_error("could not reach the test broker: error " + std::to_string(error));
    }
    // The limit holds for each recv() call, not for a whole answer, and it also bounds each wait
    // in the destructor.
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&answerTimeoutMs),
               sizeof answerTimeoutMs);
    return connection;
}

} // namespace

BrokerConnection::BrokerConnection(const nlohmann::json& request) : m_socket(connectToBroker()) {
    const std::string line = request.dump() + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        const int count = send(m_socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (count <= 0) {
            // The destructor does not run when the constructor throws, so the socket is closed
            // here.
            closesocket(m_socket);
            throw std::runtime_error("could not send a request to the test broker");
        }
        sent += static_cast<std::size_t>(count);
    }
}

BrokerConnection::~BrokerConnection() {
    // Ends only the sending direction: the broker sees the end of input while this side can still
    // receive. The loop discards what arrives until recv() returns 0 for a closed connection, or
    // an error or timeout.
    shutdown(m_socket, SD_SEND);
    char buffer[256];
    while (recv(m_socket, buffer, sizeof buffer, 0) > 0) {
    }
    closesocket(m_socket);
}

nlohmann::json BrokerConnection::answer() {
    std::string line;
    char c = 0;
    // Reading single bytes leaves everything after the newline in the socket. A connection that
    // ends or times out before a newline counts as no answer, even if part of a line came.
    while (recv(m_socket, &c, 1, 0) == 1) {
        if (c == '\n') {
            auto answer = nlohmann::json::parse(line);
            if (answer.contains("error")) {
                throw std::runtime_error("the test broker: " + answer["error"].get<std::string>());
            }
            return answer;
        }
        line += c;
    }
    throw std::runtime_error("the test broker gave no answer");
}

nlohmann::json askBroker(const nlohmann::json& request) {
    BrokerConnection connection(request);
    return connection.answer();
}

std::filesystem::path brokerPath(const nlohmann::json& text) {
    return encoding::pathFromUtf8(text.get<std::string>());
}

std::filesystem::path brokerCertificates() {
    return encoding::pathFromUtf8(variable("TARVEL_TEST_CERTIFICATES"));
}

} // namespace launcher::test
