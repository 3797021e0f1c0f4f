// What a window does when the process that runs its page dies (out of memory, a graphics driver
// fault): the page is loaded again, once; when it dies again within a minute, loading it again is
// not helping, and the player is told to restart the launcher. A process that only stops answering
// is given time first: a busy machine (a cold start, a virus scan) makes pages slow, not broken.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace launcher::shell {

enum class PageFailureAnswer : std::uint8_t { Reload, TellPlayer, Nothing };

class PageFailurePolicy {
public:
    using Clock = std::chrono::steady_clock;

    // A failure this soon after the last reload gives up.
    static constexpr std::chrono::minutes retrySpacing{1};

    // The page's process died at `now`, and a reload would start a new one.
    PageFailureAnswer pageFailed(Clock::time_point now);
    // The page's process was reported unresponsive at `now`. The report comes again every few
    // seconds while it stays so, and stops when it answers again: nothing while it has hung for
    // less than `patience`, then one reload, and the player is told once it still hangs `patience`
    // after that reload. A pause in the reports longer than half of `patience` ends the hang.
    PageFailureAnswer pageUnresponsive(Clock::time_point now, Clock::duration patience);
    // The web view itself is gone: nothing in the window can be reloaded.
    PageFailureAnswer viewLost();

private:
    struct Hang {
        Clock::time_point firstReport;
        Clock::time_point lastReport;
        std::optional<Clock::time_point> reloadedAt;
    };

    std::optional<Clock::time_point> m_reloadedAt;
    std::optional<Hang> m_hang;
    bool m_gaveUp = false;
};

// How long a page may stay unresponsive before it is reloaded, and again after that.
inline constexpr std::chrono::seconds unresponsivePatience{30};

// What the player reads once the page cannot be brought back.
inline constexpr std::string_view pageStoppedText =
    "Страница лаунчера перестала работать. Перезапустите лаунчер.";

} // namespace launcher::shell
