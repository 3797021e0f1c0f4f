// Starts a program on the X display and measures the time from its start to the first screen
// frame that shows a given colour in at least a given number of pixels, then the memory of the
// program's whole process tree a little later. It watches the screen itself (XDamage on the root
// window, XShm to read it), so any program can be measured the same way, with nothing inside it.
//
//   paint_watch [--colour RRGGBB] [--tolerance N] [--pixels N] [--replaces RRGGBB:N] [--settle-ms N]
//               [--timeout-ms N] -- PROGRAM ARGUMENTS...
//
// `--replaces` wants the colour to come in place of another: a frame counts only after one showed
// that other colour in at least N pixels, and only once it is gone (a few pixels at most, for
// edges): red status dots turned green, say.
//
// Prints one JSON object: first_paint_ms, start_monotonic_ms (the program's start on the system's
// monotonic clock, to line up other logs), cpu_ms (CPU time of the tree up to the first paint),
// pss_kib (summed over the tree), processes (each with its name, PSS, read_bytes: what it had read
// from disk by the first paint, and start_ms: when it started after the program, in the kernel's
// 10 ms clock ticks), frames (screen updates looked at). Ends the tree before it returns.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    unsigned colour = 0x00a63e; // the label of a server's connect button
    int tolerance = 24;
    long pixels = 300;
    std::optional<std::pair<unsigned, long>> replaces; // colour and pixels
    int settleMs = 1000;
    int timeoutMs = 60000;
    std::vector<char*> command;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (i + 1 >= argc) {
            throw std::runtime_error(std::string("no value for ") + argv[i]);
        }
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--colour") {
            options.colour = static_cast<unsigned>(std::stoul(value, nullptr, 16));
        } else if (name == "--tolerance") {
            options.tolerance = std::stoi(value);
        } else if (name == "--pixels") {
            options.pixels = std::stol(value);
        } else if (name == "--replaces") {
            const std::string text = value;
            const auto colon = text.find(':');
            if (colon == std::string::npos) {
                throw std::runtime_error("--replaces wants RRGGBB:PIXELS");
            }
            options.replaces.emplace(static_cast<unsigned>(std::stoul(text.substr(0, colon), nullptr, 16)),
                                     std::stol(text.substr(colon + 1)));
        } else if (name == "--settle-ms") {
            options.settleMs = std::stoi(value);
        } else if (name == "--timeout-ms") {
            options.timeoutMs = std::stoi(value);
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    for (++i; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.command.empty()) {
        throw std::runtime_error("usage: paint_watch [options] -- PROGRAM ARGUMENTS...");
    }
    options.command.push_back(nullptr);
    return options;
}

// The whole screen through shared memory: one copy per look, no socket transfer.
class ScreenReader {
public:
    // Sets up an image of the screen whose pixels lie in a System V segment mapped by both this
    // process and the X server. The size is taken once, here, and count relies on it for its whole
    // scan.
    explicit ScreenReader(Display* display) : m_display(display), m_root(DefaultRootWindow(display)) {
        int major = 0;
        int minor = 0;
        Bool pixmaps = False;
        if (!XShmQueryVersion(display, &major, &minor, &pixmaps)) {
            throw std::runtime_error("the display has no MIT-SHM");
        }
        const int screen = DefaultScreen(display);
        m_image = XShmCreateImage(display, DefaultVisual(display, screen),
                                  static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                  &m_segment, static_cast<unsigned>(DisplayWidth(display, screen)),
                                  static_cast<unsigned>(DisplayHeight(display, screen)));
        // count reads each pixel as one 32-bit word, so any other pixel size is refused before the
        // segment is made.
        if (m_image == nullptr || m_image->bits_per_pixel != 32) {
            throw std::runtime_error("the screen is not 24/32-bit");
        }
        // Sized by the row stride, padding included: 1920×1080 at 32 bits gives 7680 × 1080 =
        // 8294400 bytes.
        m_segment.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(m_image->bytes_per_line * m_image->height),
                   IPC_CREAT | 0600);
        m_segment.shmaddr = m_image->data = static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
        m_segment.readOnly = False;
        XShmAttach(display, &m_segment);
        // Waits until the server has handled the attach request, so that the segment is not marked
        // for removal before the server holds it.
        XSync(display, False);
        shmctl(m_segment.shmid, IPC_RMID, nullptr); // freed once both sides detach
    }
    // The server lets go first, then the image structure is freed, then the mapping. XDestroyImage
    // leaves the pixels of a shared-memory image alone, so shmdt has to release them. The display
    // must still be open here.
    ~ScreenReader() {
        XShmDetach(m_display, &m_segment);
        XDestroyImage(m_image);
        shmdt(m_segment.shmaddr);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Takes a new picture of the screen.
    void look() { XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes); }

    // Pixels of the last picture within `tolerance` of `colour` in each channel.
    long count(unsigned colour, int tolerance) const {
        const int r = static_cast<int>((colour >> 16) & 0xff);
        const int g = static_cast<int>((colour >> 8) & 0xff);
        const int b = static_cast<int>(colour & 0xff);
        long found = 0;
        for (int y = 0; y < m_image->height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(m_image->data + y * m_image->bytes_per_line);
            for (int x = 0; x < m_image->width; ++x) {
                const std::uint32_t p = row[x];
                found += std::abs(static_cast<int>((p >> 16) & 0xff) - r) <= tolerance &&
                         std::abs(static_cast<int>((p >> 8) & 0xff) - g) <= tolerance &&
                         std::abs(static_cast<int>(p & 0xff) - b) <= tolerance;
            }
        }
        return found;
    }

private:
    Display* m_display;
    Window m_root;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_segment{};
};

struct ProcessInfo {
    pid_t pid = 0;
    std::string name;
    long pssKiB = 0;
    unsigned long long startTicks = 0; // since boot
};

std::map<pid_t, pid_t> parentsOfAll() {
    std::map<pid_t, pid_t> parents;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        // atoi gives 0 for names that are not numbers, which drops everything in /proc that is not
        // a process.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // A process may end between the directory listing and this read; it is then left out.
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid ...: the name may hold spaces and brackets, so read after the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2) {
            parents[pid] = parent;
        }
    }
    closedir(proc);
    return parents;
}

// Repeats passes over one snapshot until a pass adds nothing, because a child can have a lower pid
// than its parent. With 10 starting 30 and 30 starting 20, the first pass adds 30, the second 20,
// and the third ends the search. The root is included even if it has already gone; a process
// handed to another parent outside the tree is not found.
std::vector<pid_t> processTree(pid_t root) {
    const auto parents = parentsOfAll();
    std::set<pid_t> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents) {
            if (tree.contains(parent) && tree.insert(pid).second) {
                grew = true;
            }
        }
    }
    return {tree.begin(), tree.end()};
}

ProcessInfo readProcess(pid_t pid) {
    ProcessInfo info{pid, "", 0, 0};
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, info.name);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    if (const auto close = fields.rfind(')'); close != std::string::npos) {
        // Field 22 of stat; the scan starts at field 3.
        (void)std::sscanf(fields.c_str() + close + 1,
                          " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                          &info.startTicks);
    }
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.starts_with("Pss:")) {
            info.pssKiB = std::atol(line.c_str() + 4);
            break;
        }
    }
    return info;
}

// CPU time the tree has used so far (user and system), in milliseconds. Processes that already
// ended are not counted.
// Bytes each process of the tree has read from the disk so far (read_bytes of /proc/PID/io).
std::map<pid_t, long long> treeReadBytes(pid_t root) {
    std::map<pid_t, long long> bytes;
    for (const pid_t pid : processTree(root)) {
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        for (std::string line; std::getline(io, line);) {
            if (line.starts_with("read_bytes:")) {
                bytes[pid] = std::atoll(line.c_str() + 11);
            }
        }
    }
    return bytes;
}

// Whether the last picture shows what the options want. `replacedSeen` keeps whether the colour
// to be replaced has shown yet.
bool shows(const ScreenReader& screen, const Options& options, bool& replacedSeen) {
    constexpr long edgePixels = 3;
    if (options.replaces) {
        const auto [colour, pixels] = *options.replaces;
        const long replaced = screen.count(colour, options.tolerance);
        replacedSeen = replacedSeen || replaced >= pixels;
        if (!replacedSeen || replaced > edgePixels) {
            return false;
        }
    }
    return screen.count(options.colour, options.tolerance) >= options.pixels;
}

// CPU time the tree has used so far (user and system), in milliseconds. Processes that already
// ended are not counted.
double treeCpuMs(pid_t root) {
    double ticks = 0;
    for (const pid_t pid : processTree(root)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // If the process has gone, the line stays empty, no bracket is found and it adds nothing.
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        unsigned long user = 0;
        unsigned long system = 0;
        // Fields 14 and 15 of stat; the scan starts at field 3.
        if (std::sscanf(line.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                        &user, &system) == 2) {
            ticks += static_cast<double>(user + system);
        }
    }
    // The kernel counts in clock ticks, so the result is only that fine: at 100 ticks a second, 37
    // ticks become 370 ms.
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Quotes and backslashes are escaped, while control characters are dropped instead of escaped. The
// cast to unsigned char keeps bytes from 0x80 up, as in UTF-8 names, which a signed char would
// make negative and so discard.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
        }
    }
    return out + "\"";
}

// Asks the tree to end, waits up to five seconds for the child, then kills what is left and reaps
// the child. The list taken earlier is joined with a fresh one, since a process whose parent has
// ended meanwhile can no longer be reached from the child.
void endTree(pid_t child, const std::vector<pid_t>& known) {
    std::set<pid_t> all(known.begin(), known.end());
    for (const pid_t pid : processTree(child)) {
        all.insert(pid);
    }
    // A negative pid addresses the process group that the child leads, which also reaches members
    // missing from the list.
    kill(-child, SIGTERM);
    for (const pid_t pid : all) {
        kill(pid, SIGTERM);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // Zero means the child is still running. Only the child is waited for: once it ends, the
    // remaining processes get SIGKILL without further delay.
    while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const pid_t pid : all) {
        kill(pid, SIGKILL);
    }
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseOptions(argc, argv);
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            throw std::runtime_error("cannot open the display");
        }
        int damageEvent = 0;
        int damageError = 0;
        if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
            throw std::runtime_error("the display has no DAMAGE extension");
        }
        ScreenReader screen(display);
        const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
        XSync(display, False);
        screen.look();
        bool replacedSeen = false;
        if (shows(screen, options, replacedSeen)) {
            throw std::runtime_error("the colour is on the screen before the program starts");
        }

        const auto start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            execvp(options.command[0], options.command.data());
            _exit(127);
        }
        setpgid(child, child);

        long frames = 0;
        bool seen = false;
        double firstPaintMs = 0;
        double cpuMs = 0;
        std::map<pid_t, long long> readBytes;
        const auto deadline = start + std::chrono::milliseconds(options.timeoutMs);
        pollfd events{ConnectionNumber(display), POLLIN, 0};
        while (!seen) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                throw std::runtime_error("the program ended before the colour showed");
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                endTree(child, {});
                throw std::runtime_error("the colour did not show in time");
            }
            if (XPending(display) == 0) {
                // Wake at least every 50 ms to notice an early end of the program.
                poll(&events, 1, static_cast<int>(std::min<long>(left, 50)));
            }
            bool damaged = false;
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                damaged = damaged || event.type == damageEvent + XDamageNotify;
            }
            if (damaged) {
                XDamageSubtract(display, damage, None, None);
                ++frames;
                screen.look();
                if (shows(screen, options, replacedSeen)) {
                    firstPaintMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    cpuMs = treeCpuMs(child);
                    readBytes = treeReadBytes(child);
                    seen = true;
                }
            }
        }

        std::this_thread::sleep_for(std::chrono::milliseconds(options.settleMs));
        const std::vector<pid_t> tree = processTree(child);
        long total = 0;
        std::string processes;
        const unsigned long long programStart = readProcess(child).startTicks;
        for (const pid_t pid : tree) {
            const ProcessInfo info = readProcess(pid);
            total += info.pssKiB;
            const double startMs = static_cast<double>(info.startTicks - programStart) * 1000.0 /
                                   static_cast<double>(sysconf(_SC_CLK_TCK));
            processes += std::string(processes.empty() ? "" : ", ") + "{\"pid\": " + std::to_string(pid) +
                         ", \"name\": " + jsonText(info.name) +
                         ", \"pss_kib\": " + std::to_string(info.pssKiB) +
                         ", \"read_bytes\": " + std::to_string(readBytes[pid]) +
                         ", \"start_ms\": " + std::to_string(static_cast<long>(startMs)) + "}";
        }
        endTree(child, tree);
        const double startMonotonicMs =
            std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
        std::printf("{\"first_paint_ms\": %.1f, \"start_monotonic_ms\": %.3f, \"cpu_ms\": %.0f, \"pss_kib\": "
                    "%ld, \"frames\": %ld, "
                    "\"processes\": [%s]}\n",
                    firstPaintMs, startMonotonicMs, cpuMs, total, frames, processes.c_str());
        XDamageDestroy(display, damage);
        return 0; // the display closes with the process, after the screen reader has let go of it
    } catch (const std::exception& error) {
        std::fprintf(stderr, "paint_watch: %s\n", error.what());
        return 1;
    }
}
