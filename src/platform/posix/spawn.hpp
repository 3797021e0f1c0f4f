// Running other programs: fork and exec with everything prepared before the fork.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

struct SpawnCommand {
    std::string program;                  // a path; see findExecutable
    std::vector<std::string> arguments;   // argv[1...]
    std::vector<std::string> environment; // "NAME=value" entries, the whole environment
    std::string directory;                // working folder; empty keeps ours
};

enum class SpawnError : std::uint8_t {
    NotFound, // the program or the working folder is missing
    Failed,   // fork, exec or wait failed otherwise
};

// Both run the child in a session of its own, with standard input and output on /dev/null and
// no descriptor of ours, so that nothing it leaves running holds our terminal, pipes or locks.

// Runs the program and waits for it; answers its exit status (128 + signal when killed).
std::expected<int, SpawnError> runAndWait(const SpawnCommand& command);

// Starts the program detached (reparented to init, never a zombie of ours) and returns once it
// has been executed.
std::expected<void, SpawnError> startDetached(const SpawnCommand& command);

// Starts the program as a child of ours, so that its end can be seen, and returns its process id once
// it has been executed. It lives on when we end.
std::expected<int, SpawnError> startChild(const SpawnCommand& command);

// The exit status (128 + signal when killed) once the child `pid` has ended, reaping it; nothing
// while it runs. An end that cannot be waited for (the child was reaped elsewhere) reads as -1.
std::optional<int> childEnded(int pid);

// The program `name` as execvp would find it on `path` (a PATH value); names holding a slash are
// taken as they are, when executable.
std::optional<std::string> findExecutable(std::string_view name, std::string_view path);

// The user's environment with `overrides` ("NAME=value") put in place of, or next to, the entries
// of the same names: this process's, except that each variable the launcher set for itself
// (platform/environment.hpp) has the user's own value again, or is absent. Every program the
// launcher starts gets its environment from here.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides);

} // namespace launcher::platform
