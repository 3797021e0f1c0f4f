// Collects the pieces of the application in order and runs it.
#pragma once

#include "app/app_context.hpp"
#include "bridge/command_table.hpp"
#include "bridge/facility.hpp"

#include <memory>
#include <string>
#include <utility>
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
    // Facilities are registered by name, in order; the page addresses them as "plugin:NAME|operation".
    ApplicationBuilder& registerFacility(std::string name, std::shared_ptr<bridge::Facility> facility);
    // The program's own commands, by the name the page calls them with.
    ApplicationBuilder& registerCommand(std::string name, bridge::Command command);
    ApplicationBuilder& setupHook(SetupHook hook);
    // Runs when the shell starts making the windows (ShellHooks::onStarting).
    ApplicationBuilder& startingHook(std::function<void()> hook);

    const std::vector<std::pair<std::string, std::shared_ptr<bridge::Facility>>>& facilities() const {
        return m_facilities;
    }

    // Runs the event loop with the context until the last window closes; returns the exit status.
    int run(AppContext context, int argc, char** argv);

private:
    std::vector<std::pair<std::string, std::shared_ptr<bridge::Facility>>> m_facilities;
    std::vector<std::pair<std::string, bridge::Command>> m_commands;
    SetupHook m_setupHook;
    std::function<void()> m_startingHook;
};

} // namespace launcher::app
