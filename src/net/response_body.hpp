#pragma once

#include "net/http_request.hpp"

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace launcher::net {

// A response body between the I/O thread, which pushes pieces, and a reader that asks for them one
// read at a time. Pieces wait here until read; above `highWater` buffered bytes the transfer is
// paused, and it resumes once reads bring the buffer under `lowWater`. Thread-safe; answers are
// given outside the lock, on the thread whose call made them possible.
class ResponseBody {
public:
    // A read's answer: the next bytes followed by the byte 0, or the single byte 1 at the end.
    using ReadDone = std::function<void(std::expected<Bytes, std::string>)>;

    struct Control {
        std::function<void()> resume; // let the paused transfer receive again
        std::function<void()> cancel; // abort the transfer
    };

    static constexpr std::size_t highWater = std::size_t{1024} * 1024;
    static constexpr std::size_t lowWater = std::size_t{256} * 1024;
    static constexpr std::size_t maxReadSize = std::size_t{64} * 1024;

    explicit ResponseBody(Control control = {});

    // Producer side.
    BodyFlow push(std::span<const std::uint8_t> piece);
    void finish(std::expected<void, std::string> outcome);

    // Reader side. A second read while one is waiting is refused.
    void read(ReadDone done);
    // Drops the buffered bytes, aborts the transfer if it still runs, fails a waiting read.
    void release();
    // Whether the transfer ended with an error, which reads now answer.
    bool failed();

private:
    Bytes takeLocked();

    Control m_control;
    std::mutex m_mutex;
    std::deque<Bytes> m_pieces;
    std::size_t m_buffered = 0;
    bool m_paused = false;
    bool m_released = false;
    std::optional<std::expected<void, std::string>> m_end;
    ReadDone m_waiting;
};

} // namespace launcher::net
