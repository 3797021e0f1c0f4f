/*
 * Carries out window operations for the page. Each call is resolved to a window label, the label
 * to an open window, and the operation name to one call on that window. The responder is settled
 * once on each path.
 */
#include "facilities/window_facility.hpp"

#include "bridge/arguments.hpp"

#include <array>
#include <string>

namespace launcher::facilities {

namespace {

// Keep this list in step with the branches in invoke(): a name added here alone would fall through
// them and be answered as a success with nothing done.
constexpr std::array operations{
    std::string_view("close"), std::string_view("minimize"), std::string_view("start_dragging"),
    std::string_view("internal_toggle_maximize"), std::string_view("set_decorations")};

// The window the call is about: the one named by `label`, else (no label, or one that is not
// text) the caller's own.
std::string targetLabel(std::string_view operation, const bridge::Invocation& call) {
    if (auto label = bridge::readArg<std::string>(call.payload, {.command = operation, .key = "label"})) {
        return std::move(*label);
    }
    return call.origin.windowLabel;
}

} // namespace

bool WindowFacility::offers(std::string_view operation) const {
    return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

void WindowFacility::invoke(std::string_view operation, bridge::Invocation call) {
    const std::string label = targetLabel(operation, call);
    // The window may have closed since the page made the call, so the lookup is done per call and
    // the pointer is not kept.
    shell::WindowControls* window = m_findWindow(label);
    if (window == nullptr) {
        call.responder.reject("window not found: " + label);
        return;
    }
    if (operation == "set_decorations") {
        // The flag is read before the window is touched, so a missing or non-boolean value changes
        // nothing.
        const auto decorated = bridge::readArg<bool>(
            call.payload, {.command = operation, .key = "value", .wording = bridge::Wording::ExpectedOnly});
        if (!decorated) {
            call.responder.reject(decorated.error());
            return;
        }
        window->setDecorations(*decorated);
    } else if (operation == "minimize") {
        window->minimize();
    } else if (operation == "start_dragging") {
        window->startDragging();
    } else if (operation == "internal_toggle_maximize") {
        window->toggleMaximize();
    } else if (operation == "close") {
        // Answer first: closing the last window ends the event loop.
        call.responder.resolve();
        window->close();
        return;
    }
    call.responder.resolve();
}

} // namespace launcher::facilities
