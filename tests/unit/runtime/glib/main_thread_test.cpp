// Work handed to the thread that runs the default GLib main context.
#include "runtime/main_thread.hpp"

#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace launcher::runtime {
namespace {

// Runs the default context's loop on this thread until `quit` is called or ten seconds pass.
class Loop {
public:
    Loop() : m_loop(g_main_loop_new(nullptr, FALSE)) {}
    ~Loop() { g_main_loop_unref(m_loop); }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // `start` runs first, from inside the loop. False when the loop was ended by the time limit.
    bool run(std::function<void()> start) {
        m_start = std::move(start);
        g_idle_add(
            [](gpointer self) -> gboolean {
                static_cast<Loop*>(self)->m_start();
                return G_SOURCE_REMOVE;
            },
            this);
        const guint limit = g_timeout_add_seconds(
            10,
            [](gpointer self) -> gboolean {
                static_cast<Loop*>(self)->m_timedOut = true;
                g_main_loop_quit(static_cast<Loop*>(self)->m_loop);
                return G_SOURCE_REMOVE;
            },
            this);
        g_main_loop_run(m_loop);
        if (!m_timedOut) {
            g_source_remove(limit);
        }
        return !m_timedOut;
    }

    void quit() { g_main_loop_quit(m_loop); }

private:
    GMainLoop* m_loop;
    std::function<void()> m_start;
    bool m_timedOut = false;
};

TEST(MainThread, WorkPostedOnTheMainThreadRunsAfterTheCurrentEvent) {
    Loop loop;
    bool ran = false;
    bool ranBeforeReturning = true;
    ASSERT_TRUE(loop.run([&] {
        postToMainThread([&] {
            ran = true;
            loop.quit();
        });
        ranBeforeReturning = ran;
    }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ranBeforeReturning);
}

TEST(MainThread, WorkPostedFromOtherThreadsRunsOnTheMainThreadInOrder) {
    constexpr int threadCount = 4;
    constexpr int postsPerPhase = 25;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex; // the work should need none, but must not corrupt the record if it runs elsewhere
    std::vector<std::vector<int>> seen(threadCount);
    int strangers = 0;
    int remaining = threadCount * postsPerPhase * 2;
    Loop loop;

    const auto postPhase = [&](int phase) {
        std::vector<std::thread> posters;
        for (int t = 0; t < threadCount; ++t) {
            posters.emplace_back([&, t, phase] {
                for (int i = phase * postsPerPhase; i < (phase + 1) * postsPerPhase; ++i) {
                    postToMainThread([&, t, i] {
                        const std::scoped_lock lock(mutex);
                        if (std::this_thread::get_id() != mainThread) {
                            ++strangers;
                        }
                        seen[t].push_back(i);
                        if (--remaining == 0) {
                            loop.quit();
                        }
                    });
                }
            });
        }
        return posters;
    };
    // Before the loop runs, then while it runs.
    for (std::thread& poster : postPhase(0)) {
        poster.join();
    }
    std::vector<std::thread> during;
    ASSERT_TRUE(loop.run([&] { during = postPhase(1); }));
    for (std::thread& poster : during) {
        poster.join();
    }

    EXPECT_EQ(strangers, 0);
    std::vector<int> expected(postsPerPhase * 2);
    for (int i = 0; i < postsPerPhase * 2; ++i) {
        expected[i] = i;
    }
    for (const auto& order : seen) {
        EXPECT_EQ(order, expected);
    }
}

} // namespace
} // namespace launcher::runtime
