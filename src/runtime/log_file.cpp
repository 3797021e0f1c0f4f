/*
 * Appends lines to a file and tracks its size, so that rotation comes before the line that would
 * cross the bound. write() drives open() and rotate(); once a step fails, m_broken makes later
 * calls return at once.
 */
#include "runtime/log_file.hpp"

namespace launcher::runtime {

LogFile::LogFile(std::filesystem::path file, std::uintmax_t bound)
    : m_file(std::move(file)), m_bound(bound) {}

std::filesystem::path LogFile::olderFile(const std::filesystem::path& file) {
    std::filesystem::path older = file;
    // Added to the whole name: "a.log" becomes "a.log.1".
    older += ".1";
    return older;
}

bool LogFile::open() {
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    if (error) {
        return false;
    }
    const auto size = std::filesystem::file_size(m_file, error);
    // An existing file is appended to, so its bytes count towards the bound; a failed size query,
    // as for a file not there yet, counts as 0.
    m_size = error ? 0 : size;
    m_out.open(m_file, std::ios::binary | std::ios::app);
    return m_out.is_open();
}

bool LogFile::rotate() {
    m_out.close();
    std::error_code error;
    const std::filesystem::path older = olderFile(m_file);
    std::filesystem::remove(older, error); // not every system's rename replaces a file
    std::filesystem::rename(m_file, older, error);
    if (error) {
        return false;
    }
    m_size = 0;
    m_out.open(m_file, std::ios::binary | std::ios::trunc);
    return m_out.is_open();
}

void LogFile::write(std::string_view line) {
    if (m_broken) {
        return;
    }
    if (!m_out.is_open() && !open()) {
        m_broken = true;
        return;
    }
    const std::uintmax_t length = line.size() + 1;
    // With a bound of 100 and 95 bytes written, a line of 5 plus its line end makes 101 and
    // rotates. An empty file is not rotated, so a line longer than the bound is still written
    // whole.
    if (m_size > 0 && m_size + length > m_bound && !rotate()) {
        m_broken = true;
        m_out.close();
        return;
    }
    m_out.write(line.data(), static_cast<std::streamsize>(line.size()));
    m_out.put('\n');
    // Flushed at once: a launcher that dies leaves its last lines.
    m_out.flush();
    if (!m_out) {
        m_broken = true;
        m_out.close();
        return;
    }
    m_size += length;
}

} // namespace launcher::runtime
