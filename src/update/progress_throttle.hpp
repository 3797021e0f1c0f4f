// Which download reports reach the window: the transport may deliver thousands of small pieces,
// and a page redrawn for each would only slow the download down.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace launcher::update {

class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // At most this often while the total is unknown.
    static constexpr std::chrono::milliseconds unknownTotalInterval{100};

    // Whether the state after a piece is worth showing: with a known total when the whole percent
    // changed since the last shown state (so the complete download is always shown), without one
    // the first piece and then at most once per interval.
    bool admit(std::uint64_t received, std::optional<std::uint64_t> total, Clock::time_point now);

private:
    std::optional<std::uint64_t> m_shownPercent;
    std::optional<Clock::time_point> m_shownAt;
};

// The progress lines worth keeping in a log, where thousands of them would push everything else
// out: the first, then one each time another tenth of a known total is in (the last among them).
class ProgressMilestones {
public:
    bool admit(std::uint64_t received, std::optional<std::uint64_t> total);

private:
    std::optional<std::uint64_t> m_tenths; // of the last line admitted
};

// The whole percent of `total` that `received` makes, at most 100; 0 of an empty total is 100.
std::uint64_t wholePercent(std::uint64_t received, std::uint64_t total);

} // namespace launcher::update
