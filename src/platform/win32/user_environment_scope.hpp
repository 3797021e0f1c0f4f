// The user's environment in this process for the length of one start: the Windows shell gives a
// program it starts (ShellExecuteW) a copy of ours and takes no other. While a scope lives, each
// variable the launcher set for itself (environment.hpp) has the user's own value again,
// or is absent; starts wait for each other meanwhile.
#pragma once

#include "platform/environment.hpp"

#include <mutex>
#include <vector>

namespace launcher::platform {

class UserEnvironmentScope {
public:
    UserEnvironmentScope();
    ~UserEnvironmentScope();
    UserEnvironmentScope(const UserEnvironmentScope&) = delete;
    UserEnvironmentScope& operator=(const UserEnvironmentScope&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
    std::vector<LauncherVariable> m_variables;
    std::vector<std::optional<std::string>> m_launcherValues;
};

} // namespace launcher::platform
