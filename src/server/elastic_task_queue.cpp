/*
 * Runs queued jobs on a set of threads that grows while some are held by long tasks. Workers take
 * jobs from the front of m_jobs; a LongTask created inside a job finds its queue through t_queue,
 * raises m_longTasks and may spawn a replacement. One mutex guards the jobs, the threads and the
 * counters. A thread cannot join itself, so a leaving worker puts its handle in m_finished for the
 * next LongTask or shutdown() to join.
 */
#include "elastic_task_queue.h"

namespace velmo::server {

namespace {
thread_local ElasticTaskQueue *t_queue = nullptr;
}

ElasticTaskQueue::ElasticTaskQueue(int workers) : m_workers(std::max(workers, 1))
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < m_workers; ++i)
        spawnLocked();
}

ElasticTaskQueue::~ElasticTaskQueue()
{
    shutdown();
}

void ElasticTaskQueue::enqueue(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(fn));
    }
    m_ready.notify_one();
}

void ElasticTaskQueue::shutdown()
{
    std::vector<std::thread> finished;
    {
        std::unique_lock lock(m_mutex);
        m_shutdown = true;
        m_ready.notify_all();
        // Workers leave only once m_jobs is empty, so queued jobs still run. Never call this from
        // a worker: its own entry would keep m_threads from emptying. A second call finds no
        // threads and returns.
        m_threadEnded.wait(lock, [this] { return m_threads.empty(); });
        finished.swap(m_finished);
    }
    reap(std::move(finished));
}

int ElasticTaskQueue::threadCount()
{
    std::lock_guard lock(m_mutex);
    return int(m_threads.size());
}

ElasticTaskQueue::LongTask::LongTask() : m_queue(t_queue)
{
    if (!m_queue)
        return;
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(m_queue->m_mutex);
        ++m_queue->m_longTasks;
        // With 4 workers, the first long task gives 4 - 1 = 3 < 4, so a fifth thread starts.
        if (!m_queue->m_shutdown && int(m_queue->m_threads.size()) - m_queue->m_longTasks < m_queue->m_workers)
            m_queue->spawnLocked();
        finished.swap(m_queue->m_finished);
    }
    m_queue->reap(std::move(finished));
}

ElasticTaskQueue::LongTask::~LongTask()
{
    if (!m_queue)
        return;
    std::lock_guard lock(m_queue->m_mutex);
    // Ends no thread itself: work() compares the counts after a job, and 5 - 0 > 4 lets that
    // worker go.
    --m_queue->m_longTasks;
}

void ElasticTaskQueue::spawnLocked()
{
    // The new thread waits for the lock held here before it looks itself up.
    std::thread thread([this] { work(); });
    // Read before the move, which leaves the local object without an id.
    const std::thread::id id = thread.get_id();
    m_threads.emplace(id, std::move(thread));
}

void ElasticTaskQueue::reap(std::vector<std::thread> finished)
{
    for (std::thread &thread : finished)
        thread.join();
}

void ElasticTaskQueue::work()
{
    std::unique_lock lock(m_mutex);
    t_queue = this;
    while (true) {
        m_ready.wait(lock, [this] { return m_shutdown || !m_jobs.empty(); });
        if (m_jobs.empty())
            break; // shut down, nothing left to serve
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Other workers need the lock meanwhile, and a LongTask inside the job takes it too, which
        // would deadlock if it were still held.
        lock.unlock();
        job();
        job = nullptr; // what the job held goes before the lock is taken again
        lock.lock();
        // More workers than needed (a long task ended): this one leaves.
        if (!m_shutdown && int(m_threads.size()) - m_longTasks > m_workers)
            break;
    }
    t_queue = nullptr;
    auto self = m_threads.find(std::this_thread::get_id());
    // Moved out before the erase, because destroying a joinable std::thread terminates the
    // program.
    m_finished.push_back(std::move(self->second));
    m_threads.erase(self);
    m_threadEnded.notify_all();
}

} // namespace velmo::server
