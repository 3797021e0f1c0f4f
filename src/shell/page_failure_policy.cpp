/*
 * Chooses between a reload, a message and silence from the time of the last reload and a flag that
 * stays set once raised.
 */
#include "shell/page_failure_policy.hpp"

namespace launcher::shell {

PageFailureAnswer PageFailurePolicy::pageFailed(Clock::time_point now) {
    if (m_gaveUp) {
        return PageFailureAnswer::Nothing; // the player has been told; once is enough
    }
    // After a reload at 0:00, a failure at 0:59 gives up; one at 1:00 reloads and restarts the
    // minute.
    if (m_reloadedAt && now - *m_reloadedAt < retrySpacing) {
        m_gaveUp = true;
        return PageFailureAnswer::TellPlayer;
    }
    m_reloadedAt = now;
    return PageFailureAnswer::Reload;
}

PageFailureAnswer PageFailurePolicy::viewLost() {
    if (m_gaveUp) {
        return PageFailureAnswer::Nothing;
    }
    m_gaveUp = true;
    return PageFailureAnswer::TellPlayer;
}

} // namespace launcher::shell
