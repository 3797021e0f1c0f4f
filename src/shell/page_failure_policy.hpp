// What a window does when the process that runs its page dies (out of memory, a graphics driver
// fault): the page is loaded again, once; when it dies again within a minute, loading it again is
// not helping, and the player is told to restart the launcher.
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
    // The web view itself is gone: nothing in the window can be reloaded.
    PageFailureAnswer viewLost();

private:
    std::optional<Clock::time_point> m_reloadedAt;
    bool m_gaveUp = false;
};

// What the player reads once the page cannot be brought back.
inline constexpr std::string_view pageStoppedText =
    "Страница лаунчера перестала работать. Перезапустите лаунчер.";

} // namespace launcher::shell
