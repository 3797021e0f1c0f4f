#include "platform/posix/spawn.hpp"

#include "platform/environment.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace launcher::platform {
namespace {

// The pointers borrow from the strings of the SpawnCommand, which must outlive this struct and
// stay unchanged until exec.
struct ExecArrays {
    std::vector<char*> argv;
    std::vector<char*> envp;
};

ExecArrays execArrays(const SpawnCommand& command) {
    ExecArrays arrays;
    arrays.argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments) {
        arrays.argv.push_back(const_cast<char*>(argument.c_str()));
    }
    arrays.argv.push_back(nullptr);
    for (const std::string& entry : command.environment) {
        arrays.envp.push_back(const_cast<char*>(entry.c_str()));
    }
    arrays.envp.push_back(nullptr);
    return arrays;
}

// Only async-signal-safe calls from here on: the parent may have other threads.
[[noreturn]] void execChild(const SpawnCommand& command, const ExecArrays& arrays, int errorFd) {
    // The signal mask and ignored signals survive exec, so both are reset; otherwise a program
    // started while we ignore SIGPIPE would ignore it too.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) {
        sigaction(signal, &defaults, nullptr);
    }
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    int error = 0;
    if (!command.directory.empty() && chdir(command.directory.c_str()) != 0) {
        error = errno;
    } else {
        // Descriptors opened without O_CLOEXEC by other code must not reach the child either.
        syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        // The descriptors from 3 up have been marked close-on-exec, not closed, so errorFd still
        // works here to report a failed execve.
        execve(command.program.c_str(), arrays.argv.data(), arrays.envp.data());
        error = errno;
    }
    while (write(errorFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    // _exit skips the exit handlers and stream flushing that belong to the parent's copied state.
    _exit(127);
}

SpawnError spawnErrorOf(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES ? SpawnError::NotFound : SpawnError::Failed;
}

// The errno the child reported, or 0 once the pipe closes without one (exec succeeded).
int readChildError(int fd) {
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    // End of pipe makes got 0, which reads as a successful exec.
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The regular-file test keeps out folders, for which X_OK means search permission.
bool isExecutableFile(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool waitFor(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

std::expected<int, SpawnError> runAndWait(const SpawnCommand& command) {
    const auto pid = startChild(command);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    int status = 0;
    if (!waitFor(*pid, status)) {
        return std::unexpected(SpawnError::Failed);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

std::expected<void, SpawnError> startDetached(const SpawnCommand& command) {
    const ExecArrays arrays = execArrays(command);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        return std::unexpected(SpawnError::Failed);
    }
    // The middle child ends at once, so the program is adopted by init and never waits on us.
    const pid_t middle = fork();
    if (middle == 0) {
        close(errorPipe[0]);
        setsid();
        const pid_t program = fork();
        if (program == 0) {
            execChild(command, arrays, errorPipe[1]);
        }
        if (program < 0) {
            const int error = errno;
            while (write(errorPipe[1], &error, sizeof error) < 0 && errno == EINTR) {
            }
        }
        // This status is 0 even after a failed fork; the errno in the pipe carries that failure.
        _exit(0);
    }
    close(errorPipe[1]);
    if (middle < 0) {
        close(errorPipe[0]);
        return std::unexpected(SpawnError::Failed);
    }
    int status = 0;
    // Waiting before reading cannot deadlock, since one int fits in the pipe's buffer. The program
    // holds its own copy of the write end, so the read below still blocks until it execs or
    // reports.
    const bool reaped = waitFor(middle, status);
    const int error = readChildError(errorPipe[0]);
    close(errorPipe[0]);
    if (!reaped) {
        return std::unexpected(SpawnError::Failed);
    }
    if (error != 0) {
        return std::unexpected(spawnErrorOf(error));
    }
    return {};
}

std::expected<int, SpawnError> startChild(const SpawnCommand& command) {
    const ExecArrays arrays = execArrays(command);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        return std::unexpected(SpawnError::Failed);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(errorPipe[0]);
        setsid();
        execChild(command, arrays, errorPipe[1]);
    }
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        return std::unexpected(SpawnError::Failed);
    }
    const int error = readChildError(errorPipe[0]);
    close(errorPipe[0]);
    if (error != 0) {
        int status = 0;
        (void)waitFor(pid, status);
        return std::unexpected(spawnErrorOf(error));
    }
    return pid;
}

std::optional<int> childEnded(int pid) {
    int status = 0;
    pid_t ended = 0;
    do {
        ended = waitpid(pid, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) {
        return std::nullopt;
    }
    if (ended < 0) {
        return kill(pid, 0) != 0 && errno == ESRCH ? std::optional(-1) : std::nullopt;
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

std::optional<std::string> findExecutable(std::string_view name, std::string_view path) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string_view::npos) {
        const std::string candidate(name);
        return isExecutableFile(candidate) ? std::optional(candidate) : std::nullopt;
    }
    std::size_t start = 0;
    // The bound is inclusive so that a trailing colon counts: for "/bin:" (size 5) the second turn
    // starts at 5 and tries the current folder. An empty path does the same once.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string_view folder = path.substr(start, end - start);
        // An empty PATH element means the current folder, as for execvp.
        std::string candidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + std::string(name);
        if (isExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    const auto names = [&](const std::vector<std::string>& entries, std::string_view name) {
        return std::ranges::any_of(entries, [&](const std::string& entry) { return nameOf(entry) == name; });
    };
    // What the launcher set for itself goes; the user's own value, if any, comes back.
    std::vector<std::string> put = overrides;
    std::vector<std::string> removed;
    for (const LauncherVariable& own : launcherVariables()) {
        removed.push_back(own.name);
        if (own.userValue && !names(overrides, own.name)) {
            put.push_back(own.name + "=" + *own.userValue);
        }
    }
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view name = nameOf(*entry);
        if (!names(put, name) && std::ranges::find(removed, name) == removed.end()) {
            result.emplace_back(*entry);
        }
    }
    result.insert(result.end(), put.begin(), put.end());
    return result;
}

} // namespace launcher::platform
