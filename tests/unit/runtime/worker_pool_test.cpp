#include "runtime/worker_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace launcher::runtime {
namespace {

// std::latch of GCC 12 can miss a wake-up where the system has no futex (mingw-w64): the Windows
// build hangs on it. This one waits on a condition variable.
class Countdown {
public:
    explicit Countdown(int count) : m_count(count) {}

    void countDown() {
        const std::scoped_lock lock(m_mutex);
        if (--m_count == 0) {
            m_zero.notify_all();
        }
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_zero.wait(lock, [this] { return m_count <= 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_zero;
    int m_count;
};

TEST(WorkerPool, RunsEveryTaskAndSurvivesATaskThatThrows) {
    WorkerPool& pool = WorkerPool::shared();
    std::atomic<int> done = 0;
    Countdown finished(20);
    pool.spawn([] { throw std::runtime_error("task exploded"); });
    for (int i = 0; i < 20; ++i) {
        pool.spawn([&] {
            ++done;
            finished.countDown();
        });
    }
    finished.wait();
    EXPECT_EQ(done.load(), 20);
}

TEST(WorkerPool, ABlockedTaskDoesNotStopTheOthers) {
    WorkerPool& pool = WorkerPool::shared();
    // The blocked task still wakes up after the test has returned: it shares what it waits on.
    const auto release = std::make_shared<Countdown>(1);
    Countdown other(1);
    pool.spawn([release] { release->wait(); });
    pool.spawn([&] { other.countDown(); });
    other.wait();
    release->countDown();
}

// Threads start as tasks need them: two tasks that each wait for the other to start both run, also
// when the pool already has an idle thread.
TEST(WorkerPool, TasksGetThreadsUpToThePoolsSize) {
    auto* pool = new WorkerPool(2); // never destroyed, as the class requires
    Countdown first(1);
    pool->spawn([&] { first.countDown(); });
    first.wait();
    const auto started = std::make_shared<Countdown>(2);
    Countdown both(2);
    for (int i = 0; i < 2; ++i) {
        pool->spawn([started, &both] {
            started->countDown();
            started->wait();
            both.countDown();
        });
    }
    both.wait();
}

} // namespace
} // namespace launcher::runtime
