#include "update/progress_throttle.hpp"

namespace launcher::update {

bool ProgressMilestones::admit(std::uint64_t received, std::optional<std::uint64_t> total) {
    const std::uint64_t tenths = total ? wholePercent(received, *total) / 10 : 0;
    if (m_tenths && tenths <= *m_tenths) {
        return false;
    }
    m_tenths = tenths;
    return true;
}

std::uint64_t wholePercent(std::uint64_t received, std::uint64_t total) {
    // Also keeps a total of zero away from the division.
    if (received >= total) {
        return 100;
    }
    // The download stops at maxPackageSize, far below where the product could overflow.
    return received * 100 / total;
}

bool ProgressThrottle::admit(std::uint64_t received, std::optional<std::uint64_t> total,
                             Clock::time_point now) {
    if (total) {
        const std::uint64_t percent = wholePercent(received, *total);
        // Of 1000 bytes, 10 to 19 received all make 1 percent, so only the first such report
        // passes.
        if (m_shownPercent == percent) {
            return false;
        }
        m_shownPercent = percent;
        return true;
    }
    if (m_shownAt && now - *m_shownAt < unknownTotalInterval) {
        return false;
    }
    m_shownAt = now;
    return true;
}

} // namespace launcher::update
