/*
 * Passes lines from the posting threads to one background thread, which calls the sink outside the
 * lock. Both sides share one State, guarded by its mutex, and one condition variable that signals
 * new lines, finished writes and the stop.
 */
#include "runtime/line_writer_thread.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace launcher::runtime {

struct LineWriterThread::State {
    Sink sink;
    std::size_t maxQueuedBytes = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    // Bytes of the lines in `queue`; the line that is with the sink no longer counts.
    std::size_t queuedBytes = 0;
    bool writing = false; // a line is with the sink
    bool started = false;
    bool stopping = false;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !queue.empty(); });
            // Tests the queue, not `stopping`, so lines still waiting at destruction are written
            // before the thread ends.
            if (queue.empty()) {
                return; // stopping, and nothing left
            }
            std::string line = std::move(queue.front());
            queue.pop_front();
            queuedBytes -= line.size();
            writing = true;
            lock.unlock();
            sink(line);
            lock.lock();
            writing = false;
            changed.notify_all();
        }
    }
};

LineWriterThread::LineWriterThread(Sink sink, std::size_t maxQueuedBytes)
    : m_state(std::make_shared<State>()) {
    m_state->sink = std::move(sink);
    m_state->maxQueuedBytes = maxQueuedBytes;
}

// Asks the thread to end without waiting for it: a blocked sink would otherwise hold up the
// destructor.
LineWriterThread::~LineWriterThread() {
    const std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    m_state->changed.notify_all();
}

void LineWriterThread::post(std::string line) {
    std::unique_lock lock(m_state->mutex);
    // With a bound of 10 and 6 bytes queued, a line of 4 fits and one of 5 is dropped.
    if (m_state->queuedBytes + line.size() > m_state->maxQueuedBytes) {
        return;
    }
    m_state->queuedBytes += line.size();
    m_state->queue.push_back(std::move(line));
    if (!m_state->started) {
        m_state->started = true;
        // The thread keeps the state alive for as long as it may still write.
        std::thread([state = m_state] { state->run(); }).detach();
    }
    m_state->changed.notify_all();
}

// An empty queue is not enough: a line leaves it before the sink has written it, so `writing` must
// be false too.
bool LineWriterThread::drain(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, limit,
                                     [this] { return m_state->queue.empty() && !m_state->writing; });
}

} // namespace launcher::runtime
