#include "elastic_task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using velmo::server::ElasticTaskQueue;

namespace {

// Waits, yielding, until the queue has that many threads.
void waitForThreads(ElasticTaskQueue &queue, int count)
{
    while (queue.threadCount() != count)
        std::this_thread::yield();
}

// Connections that stream for long each get a worker of their own: the ordinary
// work behind them still finds the fixed number of workers, and once the long
// ones end the extra workers go.
TEST(ElasticTaskQueue, LongTasksGetWorkersOfTheirOwnThatLeaveAfterwards)
{
    constexpr int kWorkers = 2;
    constexpr int kLong = 5;
    ElasticTaskQueue queue(kWorkers);
    std::mutex mutex;
    std::condition_variable changed;
    int streaming = 0;
    bool release = false;
    for (int i = 0; i < kLong; ++i) {
        queue.enqueue([&] {
            ElasticTaskQueue::LongTask task;
            std::unique_lock lock(mutex);
            ++streaming;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return streaming == kLong; });
    }
    std::promise<void> ordinary;
    queue.enqueue([&] { ordinary.set_value(); });
    ordinary.get_future().wait();
    EXPECT_EQ(queue.threadCount(), kWorkers + kLong);

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    waitForThreads(queue, kWorkers);
    queue.shutdown();
    EXPECT_EQ(queue.threadCount(), 0);
}

// Ordinary jobs never add threads, however many wait.
TEST(ElasticTaskQueue, OrdinaryJobsShareTheFixedWorkers)
{
    ElasticTaskQueue queue(3);
    std::atomic<int> done{0};
    std::promise<void> all;
    constexpr int kJobs = 200;
    for (int i = 0; i < kJobs; ++i) {
        queue.enqueue([&] {
            if (++done == kJobs)
                all.set_value();
        });
    }
    all.get_future().wait();
    EXPECT_EQ(queue.threadCount(), 3);
}

} // namespace
