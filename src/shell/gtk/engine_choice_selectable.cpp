// Test builds only (LAUNCHER_TEST_HOOKS=ON).
#include "shell/gtk/engine_choice.hpp"

#include <cstdlib>
#include <string_view>

namespace launcher::shell::gtk {

namespace {

std::string_view nameOf(EngineChoice choice) {
    switch (choice) {
    case EngineChoice::NoDmabufRenderer:
        return "dmabuf-renderer";
    case EngineChoice::NamedRenderDevice:
        return "render-device";
    case EngineChoice::NoScriptJit:
        return "script-jit";
    }
    return {};
}

} // namespace

// An unset variable leaves every choice made. Items must match exactly, so a space after a comma
// prevents a match.
bool engineChoiceMade(EngineChoice choice) {
    const char* defaults = std::getenv("LAUNCHER_TEST_ENGINE_DEFAULTS");
    if (defaults == nullptr) {
        return true;
    }
    std::string_view rest = defaults;
    while (!rest.empty()) {
        // For "render-device,script-jit" the first pass compares "render-device" and keeps
        // "script-jit"; the second finds no comma, compares the whole remainder and then empties
        // it, which ends the loop.
        const auto comma = rest.find(',');
        if (rest.substr(0, comma) == nameOf(choice)) {
            return false;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
}

} // namespace launcher::shell::gtk
