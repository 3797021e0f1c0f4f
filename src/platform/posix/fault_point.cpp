/*
 * Runs a test's callback at each named step and then, if the environment asks for it, kills the
 * process there. The setting is parsed once, at the first step reached, so a later change to it
 * has no effect. Without build::testHooks both entry points do nothing.
 */
#include "platform/posix/fault_point.hpp"

#include "build_settings.hpp"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <string>

namespace launcher::platform {
namespace {

struct KillAt {
    std::string step;
    unsigned occurrence = 1;
    // Atomic, so that threads passing the step at the same moment get different counts and just
    // one of them sees the wanted one.
    std::atomic<unsigned> reached{0};
};

KillAt* readKillAt() {
    const char* setting = std::getenv("LAUNCHER_TEST_KILL_AT");
    if (setting == nullptr || *setting == '\0') {
        return nullptr;
    }
    auto* killAt = new KillAt; // lives to the end of the process, which it may end itself
    const std::string_view text(setting);
    // Without a colon the whole text is the step; "renamed:3" splits into "renamed" and 3.
    const auto colon = text.rfind(':');
    killAt->step = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
        const std::string_view number = text.substr(colon + 1);
        // Text that is no number leaves the occurrence at 1.
        std::from_chars(number.data(), number.data() + number.size(), killAt->occurrence);
    }
    return killAt;
}

std::function<void(std::string_view)>& faultPointAction() {
    static auto* action = new std::function<void(std::string_view)>();
    return *action;
}

} // namespace

void onFaultPoint(std::function<void(std::string_view step)> action) {
    if constexpr (build::testHooks) {
        faultPointAction() = std::move(action);
    }
}

void faultPoint(std::string_view step) {
    if constexpr (build::testHooks) {
        if (const auto& action = faultPointAction()) {
            action(step);
        }
        static KillAt* const killAt = readKillAt();
        // The name is compared first, so other steps do not use up occurrences.
        if (killAt != nullptr && killAt->step == step && ++killAt->reached == killAt->occurrence) {
            ::raise(SIGKILL);
        }
    } else {
        (void)step;
    }
}

} // namespace launcher::platform
