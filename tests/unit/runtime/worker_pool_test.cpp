#include "runtime/worker_pool.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>

namespace launcher::runtime {
namespace {

TEST(WorkerPool, RunsEveryTaskAndSurvivesATaskThatThrows) {
    WorkerPool& pool = WorkerPool::shared();
    std::atomic<int> done = 0;
    std::latch finished(20);
    pool.spawn([] { throw std::runtime_error("task exploded"); });
    for (int i = 0; i < 20; ++i) {
        pool.spawn([&] {
            ++done;
            finished.count_down();
        });
    }
    finished.wait();
    EXPECT_EQ(done.load(), 20);
}

TEST(WorkerPool, ABlockedTaskDoesNotStopTheOthers) {
    WorkerPool& pool = WorkerPool::shared();
    std::latch release(1);
    std::latch other(1);
    pool.spawn([&] { release.wait(); });
    pool.spawn([&] { other.count_down(); });
    other.wait();
    release.count_down();
}

} // namespace
} // namespace launcher::runtime
