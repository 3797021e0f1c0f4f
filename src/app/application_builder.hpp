// Collects the pieces of the application in order and runs it.
#pragma once

#include "app/app_context.hpp"

#include <functional>
#include <string>
#include <vector>

namespace launcher::app {

// The shell's shareable reference to the running application, handed to the update task.
struct AppHandle {
    const AppContext* context = nullptr;
    std::vector<std::string> arguments;
};

using SetupHook = std::function<void(const AppHandle&)>;

class ApplicationBuilder {
public:
    // Facilities are registered by name; the page addresses them as "plugin:NAME|operation".
    ApplicationBuilder& registerFacility(std::string name);
    ApplicationBuilder& setupHook(SetupHook hook);

    const std::vector<std::string>& facilityNames() const { return m_facilities; }

    // Runs the event loop with the context until the last window closes; returns the exit status.
    int run(AppContext context, int argc, char** argv);

private:
    std::vector<std::string> m_facilities;
    SetupHook m_setupHook;
};

} // namespace launcher::app
