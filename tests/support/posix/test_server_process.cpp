// The test CA and the server process, started by the test program itself.
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace launcher::test {
namespace {

const std::filesystem::path supportDir = LAUNCHER_TEST_SUPPORT_DIR;

// Starts arguments[0], looked up on PATH, and returns without waiting, so the caller has to reap
// the returned pid with waitpid. `arguments` must not be empty; null `actions` leaves the child's
// descriptors as inherited.
pid_t spawn(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // posix_spawnp finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("could not start " + arguments[0]);
    }
    return pid;
}

void runToEnd(const std::vector<std::string>& arguments) {
    const pid_t pid = spawn(arguments, nullptr);
    int status = 0;
    // WEXITSTATUS means something only after WIFEXITED holds: a child killed by a signal has no
    // exit status and counts as failed here.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed");
    }
}

// Reads the "PORT <n>" line the server prints once it listens.
std::uint16_t readPort(int fd) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(60); // a loaded machine starts Python slowly
    std::string line;
    while (line.find('\n') == std::string::npos) {
        // Recomputed in each round, so output that arrives in pieces cannot stretch the total wait
        // past the deadline.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        pollfd entry{fd, POLLIN, 0};
        // The check for `left` comes first because poll takes a negative timeout as "wait
        // forever".
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) {
            throw std::runtime_error("the test server did not start");
        }
        char buffer[64];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // Zero means end of file: the child has closed its output, normally by exiting.
        if (got <= 0) {
            throw std::runtime_error("the test server ended before it listened");
        }
        line.append(buffer, static_cast<size_t>(got));
    }
    if (!line.starts_with("PORT ")) {
        throw std::runtime_error("unexpected test server output: " + line);
    }
    // stoi stops at the newline, so "PORT 8080\n" becomes "8080\n" and then 8080.
    return static_cast<std::uint16_t>(std::stoi(line.substr(5)));
}

} // namespace

const TestCertificates& testCertificates() {
    // Static like the certificates, and constructed before them, so the folder their paths point
    // into lasts until the program exits. If the script fails, the exception leaves `certificates`
    // uninitialised and the next call runs it again.
    static TempDir dir;
    static const TestCertificates certificates = [] {
        runToEnd({"bash", (supportDir / "make-test-certs.sh").string(), dir.path().string()});
        return TestCertificates{dir.path() / "ca.pem", dir.path() / "server.pem", dir.path() / "server.key",
                                dir.path() / "other-ca.pem"};
    }();
    return certificates;
}

// https_test_server.py as a child whose standard input is a pipe from this process.
class TestServer::Process {
public:
    explicit Process(Transport transport) {
        std::vector<std::string> arguments{"python3",  (supportDir / "https_test_server.py").string(),
                                           "--routes", (m_dir.path() / "routes.json").string(),
                                           "--log",    (m_dir.path() / "log.jsonl").string()};
        if (transport == Transport::Https) {
            const TestCertificates& certificates = testCertificates();
            arguments.insert(arguments.end(), {"--cert", certificates.certFile.string(), "--key",
                                               certificates.keyFile.string()});
        } else {
            arguments.emplace_back("--plain");
        }

        int input[2];
        int output[2];
        // With O_CLOEXEC the child keeps only the two descriptors duplicated below, as dup2 copies
        // do not carry the flag. Otherwise it would inherit the write end of its own standard
        // input and never see that input end.
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("could not make pipes for the test server");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        try {
            m_pid = spawn(arguments, &actions);
        } catch (...) {
            posix_spawn_file_actions_destroy(&actions);
            // The child never started, so all four pipe ends still belong to this process.
            for (const int fd : {input[0], input[1], output[0], output[1]}) {
                close(fd);
            }
            throw;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        // This process must not keep a write end of the output pipe: readPort sees end of file
        // from a dead server only once no writer is left, and would otherwise wait out its whole
        // deadline.
        close(output[1]);
        // The server ends when this end closes, even if this process dies without its destructor.
        m_stdin = input[1];
        try {
            m_port = readPort(output[0]);
        } catch (...) {
            // A constructor that throws does not get its destructor run, so the child is killed
            // and reaped here. The folder is a finished member and is still removed.
            close(output[0]);
            close(m_stdin);
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            throw;
        }
        // Nothing after the port line is read from the server's output; what it records comes back
        // through the log file.
        close(output[0]);
    }

    ~Process() {
        // The server is reaped before this body ends, and m_dir is destroyed only after it, so the
        // folder is not removed under a running server.
        close(m_stdin);
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    std::uint16_t port() const { return m_port; }
    const std::filesystem::path& folder() const { return m_dir.path(); }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_stdin = -1;
    std::uint16_t m_port = 0;
};

// The process has to come first, since folder and port are read from it. Its constructor returns
// only once the server has printed its port, so the first routes file is written while the server
// is already listening.
TestServer::TestServer(const nlohmann::json& routes, Transport transport)
    : m_process(std::make_unique<Process>(transport)), m_folder(m_process->folder()),
      m_port(m_process->port()) {
    setRoutes(routes);
}

// Defined here because unique_ptr needs the complete Process type to delete it, and the header
// only declares that type.
TestServer::~TestServer() = default;

} // namespace launcher::test
