// The process environment: its variables, the ones the launcher sets for its own libraries, and the
// system's proxy setting, which on Windows lives outside the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

// The variable's value as UTF-8; nullopt when it is not set or is not valid Unicode.
std::optional<std::string> environmentVariable(std::string_view name);

// Whether the variable is set at all, whatever its value.
bool environmentVariableIsSet(std::string_view name);

// Sets the variable in this process's environment (UTF-8); nullopt removes it.
void setEnvironmentVariable(std::string_view name, const std::optional<std::string>& value);

// Variables the launcher sets in its own environment for its own libraries (the web view's engine
// settings). The programs it starts get the user's environment instead: each such variable as it
// was before the launcher set it, or absent.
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

// The proxy the user chose for the whole system, in curl's terms, for an HTTP client that does not
// read it itself.
struct ProxySetting {
    std::string proxy;   // "host:port", or "socks4://host:port"
    std::string noProxy; // comma-separated host names and suffixes that go direct; may be empty
};

// For a request of `scheme` ("http" or "https").
// Windows: the fixed proxy of the user's Internet settings (what the web view and the browsers
// use), when one is switched on; automatic configuration (WPAD, a PAC script) is not followed.
// Linux: none, since curl reads the proxy variables (https_proxy, no_proxy) that desktops set.
std::optional<ProxySetting> systemProxyFor(std::string_view scheme);

} // namespace launcher::platform
