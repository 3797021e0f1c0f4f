/*
 * Decides from the times passed in whether a failed page is reloaded, the player is told, or
 * nothing happens. Deaths, hangs and a lost view share one give-up flag: once any of them sets it,
 * later calls answer Nothing.
 */
#include "shell/page_failure_policy.hpp"

namespace launcher::shell {

PageFailureAnswer PageFailurePolicy::pageFailed(Clock::time_point now) {
    if (m_gaveUp) {
        return PageFailureAnswer::Nothing; // the player has been told; once is enough
    }
    if (m_reloadedAt && now - *m_reloadedAt < retrySpacing) {
        m_gaveUp = true;
        return PageFailureAnswer::TellPlayer;
    }
    m_reloadedAt = now;
    return PageFailureAnswer::Reload;
}

PageFailureAnswer PageFailurePolicy::pageUnresponsive(Clock::time_point now, Clock::duration patience) {
    if (m_gaveUp) {
        return PageFailureAnswer::Nothing;
    }
    // A new hang also forgets the previous one's reload, so it earns its own.
    if (!m_hang || now - m_hang->lastReport > patience / 2) {
        m_hang = Hang{.firstReport = now, .lastReport = now, .reloadedAt = std::nullopt};
        return PageFailureAnswer::Nothing;
    }
    m_hang->lastReport = now;
    if (!m_hang->reloadedAt) {
        // With 30 s patience and reports every 10 s from 0, the reload comes at 30 s and the
        // message at 60 s.
        if (now - m_hang->firstReport < patience) {
            return PageFailureAnswer::Nothing;
        }
        m_hang->reloadedAt = now;
        return PageFailureAnswer::Reload;
    }
    if (now - *m_hang->reloadedAt < patience) {
        return PageFailureAnswer::Nothing;
    }
    m_gaveUp = true;
    return PageFailureAnswer::TellPlayer;
}

PageFailureAnswer PageFailurePolicy::viewLost() {
    if (m_gaveUp) {
        return PageFailureAnswer::Nothing;
    }
    m_gaveUp = true;
    return PageFailureAnswer::TellPlayer;
}

} // namespace launcher::shell
