/*
 * Whichever of started() and stop() locks second sees what the other stored and cancels; the
 * client is called after unlocking, so m_mutex is not held meanwhile.
 */
#include "update/transfer_stopper.hpp"

namespace launcher::update {

void TransferStopper::started(net::TransferId id) {
    bool stopNow = false;
    {
        const std::scoped_lock lock(m_mutex);
        m_id = id;
        stopNow = m_stopWanted;
    }
    if (stopNow) {
        m_http.cancel(id);
    }
}

void TransferStopper::stop() {
    std::optional<net::TransferId> id;
    {
        const std::scoped_lock lock(m_mutex);
        m_stopWanted = true;
        id = m_id;
    }
    if (id) {
        m_http.cancel(*id);
    }
}

} // namespace launcher::update
