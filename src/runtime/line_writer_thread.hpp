// Lines handed to a thread of their own that writes them, for output that must never hold up the
// thread producing it: a write that blocks (standard output on a pipe nobody reads) blocks only
// that thread, and while it does, lines beyond the queue's bound are dropped rather than waited for.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace launcher::runtime {

class LineWriterThread {
public:
    using Sink = std::function<void(std::string_view line)>;

    // At most `maxQueuedBytes` of lines wait at a time. The thread starts with the first line and
    // is detached: a write blocked for good never holds up the process exit.
    LineWriterThread(Sink sink, std::size_t maxQueuedBytes);
    LineWriterThread(const LineWriterThread&) = delete;
    LineWriterThread& operator=(const LineWriterThread&) = delete;
    ~LineWriterThread();

    // Never blocks on the sink; a line that does not fit is dropped.
    void post(std::string line);

    // Waits until every line posted so far is written, or `limit` has passed; true when written.
    bool drain(std::chrono::milliseconds limit);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace launcher::runtime
