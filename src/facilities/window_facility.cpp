#include "facilities/window_facility.hpp"

#include <array>
#include <string>

namespace launcher::facilities {

namespace {

constexpr std::array operations{
    std::string_view("close"), std::string_view("minimize"), std::string_view("start_dragging"),
    std::string_view("internal_toggle_maximize"), std::string_view("set_decorations")};

const nlohmann::json* argument(const bridge::Payload& payload, std::string_view key) {
    const auto* object = std::get_if<nlohmann::json>(&payload);
    if (object == nullptr || !object->is_object()) {
        return nullptr;
    }
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

// The window the call is about: the one named by `label`, else the caller's own.
std::string targetLabel(const bridge::Invocation& call) {
    const nlohmann::json* label = argument(call.payload, "label");
    return label != nullptr && label->is_string() ? label->get<std::string>() : call.origin.windowLabel;
}

} // namespace

bool WindowFacility::offers(std::string_view operation) const {
    return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

void WindowFacility::invoke(std::string_view operation, bridge::Invocation call) {
    const std::string label = targetLabel(call);
    shell::WindowControls* window = m_findWindow(label);
    if (window == nullptr) {
        call.responder.reject("window not found: " + label);
        return;
    }
    if (operation == "set_decorations") {
        const nlohmann::json* value = argument(call.payload, "value");
        if (value == nullptr || !value->is_boolean()) {
            call.responder.reject("invalid args `value` for command `set_decorations`: expected a boolean");
            return;
        }
        window->setDecorations(value->get<bool>());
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
