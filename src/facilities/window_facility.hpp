// "plugin:window|...": the window operations the page and its drag strip ask for.
#pragma once

#include "bridge/facility.hpp"
#include "shell/shell.hpp"

#include <functional>
#include <string_view>

namespace launcher::facilities {

class WindowFacility final : public bridge::Facility {
public:
    // Finds an open window by label; nothing once it has closed.
    using FindWindow = std::function<shell::WindowControls*(std::string_view label)>;

    explicit WindowFacility(FindWindow findWindow) : m_findWindow(std::move(findWindow)) {}

    bool offers(std::string_view operation) const override;
    void invoke(std::string_view operation, bridge::Invocation call) override;

private:
    FindWindow m_findWindow;
};

} // namespace launcher::facilities
