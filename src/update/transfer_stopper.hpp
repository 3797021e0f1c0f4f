// Lets the handlers of a transfer stop it. Their transfer's id is known only once start() has
// returned, which can be after the first handler has run on the I/O thread; a stop asked for
// before then is carried out as soon as the id arrives.
#pragma once

#include "net/http_client.hpp"

#include <mutex>
#include <optional>

namespace launcher::update {

class TransferStopper {
public:
    explicit TransferStopper(net::HttpClient& http) : m_http(http) {}

    // Call with what start() returned.
    void started(net::TransferId id);

    // Thread-safe; the transfer then completes as cancelled.
    void stop();

private:
    net::HttpClient& m_http;
    std::mutex m_mutex;
    std::optional<net::TransferId> m_id;
    bool m_stopWanted = false;
};

} // namespace launcher::update
