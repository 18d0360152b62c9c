/*
 * Runs queued jobs in order on a fixed set of threads. m_mutex guards the queue, the running count
 * and the stop flag, and work() lets go of it while a job runs.
 */
#include "blocking_pool.h"

#include "api_error.h"

namespace velmo::server::http {

BlockingPool::BlockingPool(int threads, int maxQueued) : m_maxQueued(std::max(maxQueued, 1))
{
    for (int i = 0; i < std::max(threads, 1); ++i)
        m_threads.emplace_back([this] { work(); });
}

BlockingPool::~BlockingPool()
{
    stop();
}

void BlockingPool::stop()
{
    std::deque<Job> left;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        // Taken out under the lock but run and destroyed after it is freed, so a leftover job may
        // itself call release().
        left.swap(m_jobs);
    }
    m_ready.notify_all();
    // stop() must come from outside the pool, since a thread cannot join itself.
    for (std::thread &thread : m_threads)
        thread.join();
    // Releases still run: they free what finished requests held. Dropping the
    // other work destroys the handlers of coroutines that will not resume.
    for (Job &job : left) {
        if (job.release)
            job.fn();
    }
}

int BlockingPool::busy()
{
    std::lock_guard lock(m_mutex);
    return int(m_jobs.size()) + m_running;
}

bool BlockingPool::tryEnqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        // Waiting releases count towards the bound, running jobs do not.
        if (m_stopped || int(m_jobs.size()) >= m_maxQueued)
            return false;
        m_jobs.push_back({std::move(job), false});
    }
    m_ready.notify_one();
    return true;
}

void BlockingPool::release(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopped) {
            m_jobs.push_back({std::move(fn), true});
            m_ready.notify_one();
            return;
        }
    }
    fn();
}

void BlockingPool::refuse()
{
    throw ApiError::unavailable(QStringLiteral("The server is busy, try again shortly"));
}

void BlockingPool::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_ready.wait(lock, [this] { return m_stopped || !m_jobs.empty(); });
        if (m_stopped)
            return;
        std::function<void()> job = std::move(m_jobs.front().fn);
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        job();
        // The job's captures are destroyed before the mutex is taken again, because their
        // destructors may call release(), which locks it.
        job = nullptr;
        lock.lock();
        --m_running;
    }
}

} // namespace velmo::server::http
