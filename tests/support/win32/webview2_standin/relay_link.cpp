// Winsock's header before windows.h, which the others bring.
#include "support/win32/webview2_standin/relay_link.hpp"

#include "support/win32/webview2_standin/call_log.hpp"
#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/winsock.hpp"

#include <string>

namespace launcher::test::standin {

// Every failure is logged and ends in null, so the caller has one case to check and no exception
// from Winsock's start.
std::unique_ptr<RelayLink> RelayLink::connect(std::uint16_t port, Receiver receiver) {
    try {
        test::startWinsock();
    } catch (const std::exception& error) {
        logEvent("relayError", {{"message", error.what()}});
        return nullptr;
    }
    const SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connection == INVALID_SOCKET ||
        ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The error code is read before closesocket, which may set another.
        logEvent("relayError", {{"message", "the relay cannot be reached"}, {"error", WSAGetLastError()}});
        closesocket(connection);
        return nullptr;
    }
    return std::unique_ptr<RelayLink>(new RelayLink(connection, std::move(receiver)));
}

// The receiver is shared because posted tasks can outlive the link. The thread starts in the body,
// once the members it reads are set.
RelayLink::RelayLink(std::uintptr_t socket, Receiver receiver)
    : m_socket(socket), m_receiver(std::make_shared<Receiver>(std::move(receiver))) {
    m_reader = std::thread([this] { read(); });
}

// The receiver is cleared without a lock, so the link must be destroyed on the thread that runs
// the dispatcher's tasks.
RelayLink::~RelayLink() {
    // The reader ends with the connection; a line it already handed over finds no receiver.
    *m_receiver = nullptr;
    // This wakes a reader blocked in recv; joining first could wait forever.
    shutdown(m_socket, SD_BOTH);
    closesocket(m_socket);
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

void RelayLink::send(const nlohmann::json& message) {
    // JSON escapes line breaks inside strings, so the final one is the only one. Invalid UTF-8 is
    // replaced instead of throwing.
    const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::lock_guard lock(m_sendMutex);
    // send may take only part: if 60 of 100 bytes go, the next round starts at byte 60. The lock
    // keeps another thread's line out of the gap.
    for (std::size_t sent = 0; sent < line.size();) {
        const int count = ::send(m_socket, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (count <= 0) {
            logEvent("relayError", {{"message", "the relay took no more"}});
            return;
        }
        sent += static_cast<std::size_t>(count);
    }
}

void RelayLink::read() {
    std::string pending;
    char buffer[65536];
    while (true) {
        const int count = recv(m_socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            break;
        }
        // TCP keeps no line boundaries. Receiving one and a half lines posts the first and leaves
        // the half in pending until its end arrives.
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            // With exceptions off, text that is not JSON becomes a discarded value, which is
            // posted like any other.
            nlohmann::json message = nlohmann::json::parse(pending.substr(0, end), nullptr, false);
            pending.erase(0, end + 1);
            StandIn::instance().dispatcher().post([receiver = m_receiver, message = std::move(message)] {
                if (*receiver) {
                    (*receiver)(message);
                }
            });
        }
    }
    // Posted after the last line, so "relayLost" follows everything received. When the link was
    // closed from this side the receiver is empty and nothing is logged.
    StandIn::instance().dispatcher().post([receiver = m_receiver] {
        if (*receiver) {
            logEvent("relayLost");
        }
    });
}

} // namespace launcher::test::standin
