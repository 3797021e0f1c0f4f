#include "platform/environment.hpp"

#include <algorithm>
#include <mutex>

namespace launcher::platform {
namespace {

struct LauncherVariables {
    std::mutex mutex;
    std::vector<LauncherVariable> variables;
};

LauncherVariables& ownVariables() {
    static LauncherVariables instance;
    return instance;
}

} // namespace

bool setLauncherVariable(std::string_view name, std::string_view value, UserValue user) {
    LauncherVariables& state = ownVariables();
    const std::lock_guard lock(state.mutex);
    const auto known = std::ranges::find(state.variables, name, &LauncherVariable::name);
    if (known == state.variables.end()) {
        if (user == UserValue::Kept && environmentVariableIsSet(name)) {
            return false;
        }
        // Read before it is replaced; a value of the user's that is not Unicode is kept only by Kept.
        state.variables.push_back({std::string(name), environmentVariable(name)});
    }
    setEnvironmentVariable(name, std::string(value));
    return true;
}

std::vector<LauncherVariable> launcherVariables() {
    LauncherVariables& state = ownVariables();
    const std::lock_guard lock(state.mutex);
    return state.variables;
}

} // namespace launcher::platform
