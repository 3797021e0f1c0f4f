// The browser mode's line to the relay on the Linux side (tests/support/chromium_relay.py): a
// loopback TCP connection carrying one JSON object a line each way. What the relay sends is handed
// to the host's UI thread, one message of its loop per line, as the runtime's events arrive.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace launcher::test::standin {

class RelayLink {
public:
    using Receiver = std::function<void(const nlohmann::json&)>;

    // Connects to the relay's port; null when it cannot be reached (logged as "relayError").
    static std::unique_ptr<RelayLink> connect(std::uint16_t port, Receiver receiver);
    // Closes the line; the relay then ends the page.
    ~RelayLink();

    RelayLink(const RelayLink&) = delete;
    RelayLink& operator=(const RelayLink&) = delete;

    void send(const nlohmann::json& message);

private:
    RelayLink(std::uintptr_t socket, Receiver receiver);
    void read();

    std::uintptr_t m_socket;
    std::shared_ptr<Receiver> m_receiver;
    std::mutex m_sendMutex;
    std::thread m_reader;
};

} // namespace launcher::test::standin
