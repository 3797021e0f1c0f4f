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

} // namespace
} // namespace launcher::runtime
