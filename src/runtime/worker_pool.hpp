// A small pool of worker threads for background tasks (the update task, slow facility work).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace launcher::runtime {

class WorkerPool {
public:
    using Task = std::function<void()>;

    // Up to `threadCount` threads, each started when a task finds every running one busy.
    explicit WorkerPool(std::size_t threadCount);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Its detached threads use the pool until the process ends, so a pool is never destroyed:
    // make one with new and keep it.
    ~WorkerPool() = delete;

    // Runs the task on a worker thread. Nobody waits for it; an exception that escapes it is
    // reported on standard error and ends that task alone. Throws std::system_error when a thread it
    // needed could not be started (the task then waits for a running one, if there is any).
    void spawn(Task task);

    // The process-wide pool. Its threads are detached so that no task holds up the process exit.
    static WorkerPool& shared();

private:
    void workLoop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    std::size_t m_maxThreads = 0;
    std::size_t m_threads = 0;
    std::size_t m_idle = 0; // threads waiting for a task
};

} // namespace launcher::runtime
