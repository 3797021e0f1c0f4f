/*
 * Holds the body of a response between the transfer that pushes pieces and the reader that asks
 * for them one read at a time. A read is kept waiting only while nothing is buffered and no end is
 * known, so push() can hand a piece straight to it. Callbacks are taken out under the mutex and
 * called after it is released, so they may call back in.
 */
#include "net/response_body.hpp"

namespace launcher::net {
namespace {

const Bytes endMarker{1};

// The trailing byte tells data from the end: a body piece holding the single byte 1 goes out as 1,
// 0, while the end marker is 1 alone.
Bytes framed(Bytes bytes) {
    bytes.push_back(0);
    return bytes;
}

} // namespace

ResponseBody::ResponseBody(Control control) : m_control(std::move(control)) {}

BodyFlow ResponseBody::push(std::span<const std::uint8_t> piece) {
    ReadDone waiting;
    {
        const std::lock_guard lock(m_mutex);
        if (m_released || piece.empty()) {
            return BodyFlow::Proceed;
        }
        if (!m_waiting) {
            m_pieces.emplace_back(piece.begin(), piece.end());
            m_buffered += piece.size();
            m_paused = m_buffered >= highWater;
            return m_paused ? BodyFlow::Pause : BodyFlow::Proceed;
        }
        waiting = std::move(m_waiting);
        m_waiting = nullptr;
    }
    waiting(framed(Bytes(piece.begin(), piece.end())));
    return BodyFlow::Proceed;
}

void ResponseBody::finish(std::expected<void, std::string> outcome) {
    ReadDone waiting;
    {
        const std::lock_guard lock(m_mutex);
        if (m_end) {
            return;
        }
        m_end = outcome;
        // A waiting read means nothing is buffered: it gets the end now.
        if (!m_waiting || m_released) {
            return;
        }
        waiting = std::move(m_waiting);
        m_waiting = nullptr;
    }
    if (outcome) {
        waiting(endMarker);
    } else {
        waiting(std::unexpected(std::move(outcome.error())));
    }
}

// Called with the mutex held and at least one piece buffered. The first piece goes out whole, even
// above maxReadSize; later ones are joined only while the sum fits. With a limit of 100, pieces of
// 60, 30 and 20 give 90 and leave 20.
Bytes ResponseBody::takeLocked() {
    Bytes out = std::move(m_pieces.front());
    m_pieces.pop_front();
    while (!m_pieces.empty() && out.size() + m_pieces.front().size() <= maxReadSize) {
        out.insert(out.end(), m_pieces.front().begin(), m_pieces.front().end());
        m_pieces.pop_front();
    }
    m_buffered -= out.size();
    return out;
}

void ResponseBody::read(ReadDone done) {
    std::expected<Bytes, std::string> answer;
    bool resume = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_released) {
            answer = std::unexpected("the response body was released");
        } else if (m_waiting) {
            answer = std::unexpected("a read of this response body is already waiting");
        } else if (!m_pieces.empty()) {
            answer = framed(takeLocked());
            // A paused transfer resumes only once the buffer is below lowWater; reads that leave
            // more than that keep it paused.
            resume = m_paused && m_buffered < lowWater;
            m_paused = m_paused && !resume;
        } else if (m_end) {
            if (*m_end) {
                answer = endMarker;
            } else {
                answer = std::unexpected(m_end->error());
            }
        } else {
            m_waiting = std::move(done);
            return;
        }
    }
    if (resume && m_control.resume) {
        m_control.resume();
    }
    done(std::move(answer));
}

void ResponseBody::release() {
    ReadDone waiting;
    bool running = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_released) {
            return;
        }
        m_released = true;
        m_pieces.clear();
        m_buffered = 0;
        // A transfer whose end has been recorded has nothing left to cancel.
        running = !m_end.has_value();
        waiting = std::move(m_waiting);
        m_waiting = nullptr;
    }
    if (running && m_control.cancel) {
        m_control.cancel();
    }
    if (waiting) {
        waiting(std::unexpected("the response body was released"));
    }
}

bool ResponseBody::failed() {
    const std::lock_guard lock(m_mutex);
    return m_end.has_value() && !m_end->has_value();
}

} // namespace launcher::net
