#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo::server {

// The HTTP server's connections, each served by one thread for as long as it is
// open (the HTTP library's model). A fixed number of workers serves ordinary
// requests; a worker that takes on a long-lived response (an event stream) says
// so, and a new worker takes its place, so that a thousand open streams never
// hold up the requests of the desktops behind them. Once the stream ends, the
// extra worker goes away again.
class ElasticTaskQueue final : public httplib::TaskQueue {
public:
    explicit ElasticTaskQueue(int workers);
    ~ElasticTaskQueue() override;
    ElasticTaskQueue(const ElasticTaskQueue &) = delete;
    ElasticTaskQueue &operator=(const ElasticTaskQueue &) = delete;

    void enqueue(std::function<void()> fn) override;
    // Lets the queued connections run, then waits for every thread to end.
    void shutdown() override;

    // Marks the calling thread, while it lives, as busy with a long-lived
    // response. Does nothing on a thread that is not one of a queue's workers.
    class LongTask {
    public:
        LongTask();
        ~LongTask();
        LongTask(const LongTask &) = delete;
        LongTask &operator=(const LongTask &) = delete;

    private:
        ElasticTaskQueue *m_queue;
    };

    // Threads alive now (workers and those serving long tasks).
    int threadCount();

private:
    void work();
    void spawnLocked();
    void reap(std::vector<std::thread> finished);

    const int m_workers;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_threadEnded;
    std::deque<std::function<void()>> m_jobs;
    std::map<std::thread::id, std::thread> m_threads;
    std::vector<std::thread> m_finished; // threads that left; joined by the next spawn or at shutdown
    int m_longTasks = 0;
    bool m_shutdown = false;
};

} // namespace velmo::server
