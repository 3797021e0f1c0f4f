#include "runtime/program_log.hpp"

#include "encoding/text.hpp"
#include "runtime/line_writer_thread.hpp"
#include "runtime/log_file.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace launcher::runtime {
namespace {

constexpr std::string_view hidden = "[hidden]";

// Lines waiting for the disk; a burst beyond this is dropped rather than waited for.
constexpr std::size_t maxQueuedBytes = 256 * 1024;

struct Secrets {
    std::mutex mutex;
    std::vector<std::string> values;
};

Secrets& secrets() {
    static auto* const instance = new Secrets; // lines may still come from detached threads at exit
    return *instance;
}

LineWriterThread*& logWriter() {
    static LineWriterThread* writer = nullptr;
    return writer;
}

std::string timeStamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{floor<milliseconds>(at - day)};
    char text[32];
    (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                        static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                        static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                        static_cast<int>(time.subseconds().count()));
    return text;
}

void replaceAll(std::string& text, std::string_view secret) {
    for (std::size_t at = text.find(secret); !secret.empty() && at != std::string::npos;
         at = text.find(secret, at + hidden.size())) {
        text.replace(at, secret.size(), hidden);
    }
}

// A header's value runs to the end of the line; "Set-Cookie:" holds "Cookie:" too.
void hideCookieValue(std::string& text) {
    const std::string folded = encoding::toAsciiLower(text);
    const std::size_t name = folded.find("cookie:");
    if (name != std::string::npos) {
        // Resized and appended, not built with operator+: GCC 12 warns falsely of overlapping
        // copies there (-Wrestrict).
        text.resize(name + 7);
        text += ' ';
        text += hidden;
    }
}

} // namespace

std::string logLine(std::chrono::system_clock::time_point at, platform::OutputStream stream,
                    std::string_view line) {
    std::string text(line);
    {
        Secrets& known = secrets();
        const std::lock_guard lock(known.mutex);
        for (const std::string& secret : known.values) {
            replaceAll(text, secret);
        }
    }
    hideCookieValue(text);
    return timeStamp(at) + (stream == platform::OutputStream::Error ? " err: " : " out: ") + text;
}

void hideFromLog(std::string secret) {
    Secrets& known = secrets();
    const std::lock_guard lock(known.mutex);
    known.values.push_back(std::move(secret));
}

void startProgramLog(std::filesystem::path file) {
    if (logWriter() != nullptr) {
        return;
    }
    // Never destroyed: the writer thread is detached and may outlive every static.
    auto* const log = new LogFile(std::move(file));
    logWriter() = new LineWriterThread([log](std::string_view line) { log->write(line); }, maxQueuedBytes);
    platform::setOutputCopy([writer = logWriter()](platform::OutputStream stream, std::string_view line) {
        writer->post(logLine(std::chrono::system_clock::now(), stream, line));
    });
}

void drainProgramLog(std::chrono::milliseconds limit) {
    if (LineWriterThread* writer = logWriter()) {
        (void)writer->drain(limit);
    }
}

} // namespace launcher::runtime
