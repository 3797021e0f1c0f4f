/*
 * Swaps the launcher's variables for the user's values and back, holding one process-wide mutex
 * from before the first read until after the last restore.
 */
#include "platform/win32/user_environment_scope.hpp"

#include "platform/environment.hpp"

namespace launcher::platform {
namespace {

std::mutex& startMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

UserEnvironmentScope::UserEnvironmentScope() : m_lock(startMutex()), m_variables(launcherVariables()) {
    for (const LauncherVariable& own : m_variables) {
        // Saved before it is overwritten, at the same index as its variable, which the destructor
        // relies on.
        m_launcherValues.push_back(environmentVariable(own.name));
        setEnvironmentVariable(own.name, own.userValue);
    }
}

UserEnvironmentScope::~UserEnvironmentScope() {
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        setEnvironmentVariable(m_variables[i].name, m_launcherValues[i]);
    }
}

} // namespace launcher::platform
