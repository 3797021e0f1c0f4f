// Variables the launcher sets in its own environment for its own libraries (the web view's engine
// settings). The programs it starts get the user's environment instead: each such variable as it
// was before the launcher set it, or absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

enum class UserValue : std::uint8_t {
    Kept,     // a value the user set stays, and nothing is set
    Replaced, // ours takes its place in the launcher; programs it starts still get the user's
};

// Sets NAME=value unless `user` keeps a value the user set; true when it was set. Call it at
// start-up, before other threads read the environment.
bool setLauncherVariable(std::string_view name, std::string_view value, UserValue user);

struct LauncherVariable {
    std::string name;
    std::optional<std::string> userValue; // the user's own, which a program started gets back
};

// Every variable setLauncherVariable has set.
std::vector<LauncherVariable> launcherVariables();

} // namespace launcher::platform
