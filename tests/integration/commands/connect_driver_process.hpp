// The connect driver (connect_driver.cpp) run as a process of its own, as a second launcher would be.
#pragma once

#include <algorithm>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace launcher::testing {

// Starts the driver with this process's environment plus `extra` ("NAME=value"); answers its pid.
inline pid_t startConnectDriver(const std::string& ip, unsigned port, unsigned rounds,
                                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{CONNECT_DRIVER, ip, std::to_string(port), std::to_string(rounds)};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> settings = extra;
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = std::string_view(*entry).substr(0, std::string_view(*entry).find('='));
        const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
            return setting.starts_with(std::string(name) + "=");
        });
        if (!replaced) {
            envp.push_back(*entry);
        }
    }
    for (std::string& entry : settings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

struct DriverEnd {
    int exitStatus = -1; // when it exited
    int signal = 0;      // when a signal ended it
};

inline DriverEnd waitForDriver(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) {
        return {};
    }
    if (WIFSIGNALED(status)) {
        return {-1, WTERMSIG(status)};
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0};
}

} // namespace launcher::testing
