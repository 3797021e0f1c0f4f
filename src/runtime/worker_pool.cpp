#include "runtime/worker_pool.hpp"

#include "platform/standard_streams.hpp"
#include "runtime/threads.hpp"

#include <exception>
#include <string>
#include <thread>

namespace launcher::runtime {

// Threads are started as tasks need them, not with the pool: the update task, its first, needs one,
// and a download's second block the other. (Under Wine each thread's stack costs a MiB of memory.)
WorkerPool::WorkerPool(std::size_t threadCount) : m_maxThreads(threadCount) {}

void WorkerPool::spawn(Task task) {
    bool startThread = false;
    {
        const std::scoped_lock lock(m_mutex);
        m_queue.push_back(std::move(task));
        if (m_queue.size() > m_idle && m_threads < m_maxThreads) {
            ++m_threads;
            startThread = true;
        }
    }
    if (startThread) {
        try {
            std::thread([this] {
                nameCurrentThread("worker");
                workLoop();
            }).detach();
        } catch (...) {
            const std::scoped_lock lock(m_mutex);
            --m_threads;
            throw;
        }
    }
    m_wake.notify_one();
}

void WorkerPool::workLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            --m_idle;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            task();
        } catch (const std::exception& error) {
            platform::writeStandardErrorLine(std::string("task failed: ") + error.what());
        } catch (...) {
            platform::writeStandardErrorLine("task failed with an unknown error");
        }
    }
}

WorkerPool& WorkerPool::shared() {
    // Deliberately never destroyed: detached workers may still be inside a task at exit.
    static auto* pool = new WorkerPool(2);
    return *pool;
}

} // namespace launcher::runtime
