// Downloading and verifying a package through the launcher's own download into a file, next to
// `curl -o FILE` of the same URL from the same server into the same folder: wall time and peak
// memory, in alternating rounds so that the machine's state weighs on both alike. Every download
// runs in a child process of its own, so each peak is that download's alone. The throughput is
// taken on a package of --size-mib; the peak memory also on one of --large-mib, in fewer rounds.
//
//   update_download_bench [--rounds N] [--size-mib M] [--large-mib L] [--large-rounds K] [--json FILE]
//
// Needs openssl, curl and nginx (nginx_server.sh installs Debian's when it is missing): a native TLS
// server on loopback, which keeps up with both clients. Its certificate is made for the run and not
// trusted here, so both clients accept it (curl -k, the updater's "dangerous" flag).
#include "net/http_client.hpp"
#include "runtime/worker_pool.hpp"
#include "signed_package.hpp"
#include "update/package_download.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using launcher::update::AvailableUpdate;

const fs::path benchDir = LAUNCHER_BENCH_DIR;

double kibToMiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

long selfPeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

// Writes the package to `file` in pieces and signs it, so its bytes are never all in memory here.
launcher::bench::MinisignTexts writeSignedPackage(const fs::path& file, std::size_t size) {
    launcher::bench::PackageSigner signer;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> piece(1 << 20);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t written = 0; written < size; written += piece.size()) {
        launcher::bench::fillPseudoRandom(piece, state);
        if (written == 0) {
            piece[0] = 'M';
            piece[1] = 'Z';
        }
        const std::size_t length = std::min(piece.size(), size - written);
        signer.update(std::span(piece).first(length));
        out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(length));
    }
    return signer.finish();
}

// A port nobody listens on now.
unsigned freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

// nginx serving `file` at /package (nginx_server.sh); stopped when this process closes its input,
// and by the kernel's signal should this process die first.
class Server {
public:
    Server(const fs::path& folder, const fs::path& file) : m_port(freeLoopbackPort()) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            throw std::runtime_error("no pipe");
        }
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            const std::string script = (benchDir / "nginx_server.sh").string();
            const std::string port = std::to_string(m_port);
            execlp("bash", "bash", script.c_str(), folder.c_str(), file.c_str(), port.c_str(), nullptr);
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        std::string line;
        char c = 0;
        while (read(output[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(output[0]);
        if (line != "READY") {
            close(m_input);
            waitpid(m_pid, nullptr, 0);
            throw std::runtime_error("nginx did not start");
        }
    }
    ~Server() {
        close(m_input);
        waitpid(m_pid, nullptr, 0);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/package"; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    unsigned m_port = 0;
};

struct Sample {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
    long aboveStartKiB = 0; // the updater's only: growth past what the child had when it began
};

// Runs `child` in a forked process and returns its wall time and peak memory. The child reports
// extra figures through the pipe and ends with _exit.
template <typename Child> Sample timeChild(Child child) {
    int report[2];
    if (pipe(report) != 0) {
        throw std::runtime_error("no pipe");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        const long above = child();
        (void)!write(report[1], &above, sizeof above);
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long above = 0;
    const bool reported = read(report[0], &above, sizeof above) == sizeof above;
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !reported) {
        throw std::runtime_error("a download failed");
    }
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss, above};
}

Sample curlDownload(const std::string& url, const fs::path& output) {
    return timeChild([&] {
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("curl", "curl", "-sS", "-k", "-o", output.c_str(), url.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            _exit(1);
        }
        return 0L;
    });
}

// Through downloadPackage, as the update task calls it, into `folder`.
Sample updaterDownload(const std::string& url, const launcher::bench::MinisignTexts& texts,
                       const fs::path& folder) {
    return timeChild([&] {
        const long before = selfPeakKiB();
        launcher::net::HttpClient http;
        // The program's own pool, as the update task uses it.
        auto& pool = launcher::runtime::WorkerPool::shared();
        AvailableUpdate update;
        update.appName = "Tarvel-Launcher";
        update.version = "1.0.2";
        update.downloadUrl = url;
        update.signature = texts.signature;
        update.settings.pubkey = texts.pubkey;
        update.settings.dangerousAcceptInvalidCerts = true;
        std::promise<std::expected<launcher::update::DownloadedPackage, launcher::update::UpdaterError>> done;
        launcher::update::downloadPackage(http, pool, update, folder, {},
                                          [&](auto result) { done.set_value(std::move(result)); });
        const auto package = done.get_future().get();
        if (!package) {
            std::fprintf(stderr, "update_download_bench: %s\n", package.error().message.c_str());
            _exit(1);
        }
        return selfPeakKiB() - before;
    });
}

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

Summary summarise(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// The rounds of one package size, each client in turn, the order alternating.
struct Rounds {
    std::size_t sizeMiB = 0;
    std::vector<Sample> curl;
    std::vector<Sample> ours;
};

Rounds measure(const fs::path& folder, std::size_t sizeMiB, std::size_t rounds) {
    const fs::path served = folder / "served";
    const fs::path downloads = folder / "downloads";
    fs::create_directories(served);
    fs::create_directories(downloads);
    const auto texts = writeSignedPackage(served / "package", sizeMiB << 20);
    Rounds result{sizeMiB, {}, {}};
    {
        const Server server(folder, served / "package");
        const fs::path curlFile = downloads / "curl-package";
        const auto curlOnce = [&] {
            Sample sample = curlDownload(server.url(), curlFile);
            fs::remove(curlFile);
            return sample;
        };
        const auto oursOnce = [&] {
            Sample sample = updaterDownload(server.url(), texts, downloads);
            for (const auto& entry : fs::directory_iterator(downloads)) {
                fs::remove(entry.path());
            }
            return sample;
        };
        // One unmeasured download of each warms the server and the page cache.
        (void)curlOnce();
        (void)oursOnce();
        for (std::size_t round = 0; round < rounds; ++round) {
            // Alternate who goes first, so neither always follows the other.
            if (round % 2 == 0) {
                result.curl.push_back(curlOnce());
                result.ours.push_back(oursOnce());
            } else {
                result.ours.push_back(oursOnce());
                result.curl.push_back(curlOnce());
            }
        }
    }
    fs::remove_all(served);
    return result;
}

std::vector<double> field(const std::vector<Sample>& samples, double Sample::* member) {
    std::vector<double> values;
    for (const Sample& sample : samples) {
        values.push_back(sample.*member);
    }
    return values;
}

std::vector<double> peaks(const std::vector<Sample>& samples) {
    std::vector<double> values;
    for (const Sample& sample : samples) {
        values.push_back(static_cast<double>(sample.peakKiB));
    }
    return values;
}

std::string jsonList(const std::vector<double>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
    }
    return text + "]";
}

void printMemory(const Rounds& rounds) {
    const auto peak = [](const std::vector<Sample>& samples) {
        long most = 0;
        for (const Sample& sample : samples) {
            most = std::max(most, sample.peakKiB);
        }
        return most;
    };
    long above = 0;
    for (const Sample& sample : rounds.ours) {
        above = std::max(above, sample.aboveStartKiB);
    }
    std::printf("package %zu MiB, %zu rounds: peak RSS, highest: curl %.1f MiB, download + verify %.1f MiB "
                "(%.1f above its start)\n",
                rounds.sizeMiB, rounds.ours.size(), kibToMiB(peak(rounds.curl)), kibToMiB(peak(rounds.ours)),
                kibToMiB(above));
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::size_t rounds = 10;
        std::size_t sizeMiB = 256;
        std::size_t largeMiB = 1024;
        std::size_t largeRounds = 3;
        std::string jsonFile;
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string option = argv[i];
            if (option == "--rounds") {
                rounds = std::stoul(argv[i + 1]);
            } else if (option == "--size-mib") {
                sizeMiB = std::stoul(argv[i + 1]);
            } else if (option == "--large-mib") {
                largeMiB = std::stoul(argv[i + 1]);
            } else if (option == "--large-rounds") {
                largeRounds = std::stoul(argv[i + 1]);
            } else if (option == "--json") {
                jsonFile = argv[i + 1];
            } else {
                throw std::runtime_error("unknown option " + option);
            }
        }
        // On the disk the launcher's temporary folder would be on, as curl's output is.
        char pattern[] = "/var/tmp/tarvel-download-bench-XXXXXX";
        const fs::path folder = mkdtemp(pattern);
        std::vector<Rounds> measured;
        try {
            measured.push_back(measure(folder, sizeMiB, rounds));
            if (largeRounds > 0) {
                measured.push_back(measure(folder, largeMiB, largeRounds));
            }
        } catch (...) {
            fs::remove_all(folder);
            throw;
        }
        fs::remove_all(folder);

        const Rounds& speed = measured.front();
        const std::vector<double> curlSeconds = field(speed.curl, &Sample::seconds);
        const std::vector<double> ourSeconds = field(speed.ours, &Sample::seconds);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < curlSeconds.size(); ++i) {
            ratios.push_back(curlSeconds[i] / ourSeconds[i]); // our throughput over curl's
        }
        const Summary curlTime = summarise(curlSeconds);
        const Summary ourTime = summarise(ourSeconds);
        const Summary ratio = summarise(ratios);
        const double mib = static_cast<double>(sizeMiB);
        std::printf("package %zu MiB, %zu rounds: median [min, max]\n", sizeMiB, rounds);
        std::printf("curl -o FILE       %6.3f s [%.3f, %.3f]  %5.0f MiB/s  CPU %.3f s\n", curlTime.median,
                    curlTime.min, curlTime.max, mib / curlTime.median,
                    summarise(field(speed.curl, &Sample::cpuSeconds)).median);
        std::printf("download + verify  %6.3f s [%.3f, %.3f]  %5.0f MiB/s  CPU %.3f s\n", ourTime.median,
                    ourTime.min, ourTime.max, mib / ourTime.median,
                    summarise(field(speed.ours, &Sample::cpuSeconds)).median);
        std::printf("throughput, ours / curl's  %.3f [%.3f, %.3f]\n", ratio.median, ratio.min, ratio.max);
        for (const Rounds& each : measured) {
            printMemory(each);
        }
        if (!jsonFile.empty()) {
            std::ofstream json(jsonFile);
            json << "{\"size_mib\": " << sizeMiB << ", \"curl_seconds\": " << jsonList(curlSeconds)
                 << ", \"updater_seconds\": " << jsonList(ourSeconds)
                 << ", \"curl_cpu_seconds\": " << jsonList(field(speed.curl, &Sample::cpuSeconds))
                 << ", \"updater_cpu_seconds\": " << jsonList(field(speed.ours, &Sample::cpuSeconds))
                 << ", \"memory\": [";
            for (std::size_t i = 0; i < measured.size(); ++i) {
                json << (i == 0 ? "" : ", ") << "{\"size_mib\": " << measured[i].sizeMiB
                     << ", \"curl_peak_kib\": " << jsonList(peaks(measured[i].curl))
                     << ", \"updater_peak_kib\": " << jsonList(peaks(measured[i].ours)) << "}";
            }
            json << "]}\n";
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "update_download_bench: %s\n", error.what());
        return 1;
    }
}
