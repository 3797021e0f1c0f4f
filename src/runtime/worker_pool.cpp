#include "runtime/worker_pool.hpp"

#include "platform/standard_streams.hpp"
#include "runtime/threads.hpp"

#include <exception>
#include <string>
#include <thread>

namespace launcher::runtime {

WorkerPool::WorkerPool(std::size_t threadCount) {
    for (std::size_t i = 0; i < threadCount; ++i) {
        std::thread([this] {
            nameCurrentThread("worker");
            workLoop();
        }).detach();
    }
}

void WorkerPool::spawn(Task task) {
    {
        const std::scoped_lock lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void WorkerPool::workLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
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
