/*
 * Limits how many store writes run at once and how long starting them holds the thread. The caller
 * alternates ready and add, then calls finish once, which merges earlier failures with those of
 * the remaining writes. The object must outlive both coroutines, since they use its members after
 * waiting.
 */
#include "controllers/paced_writes.h"

#include <QCoroTimer>

#include <chrono>
#include <utility>
#include <vector>

namespace velmo {

PacedWrites::PacedWrites()
{
    m_slice.start();
}

QCoro::Task<> PacedWrites::ready()
{
    // With 256 writes running, this waits for the oldest one, leaving 255 and room for one more.
    while (m_running.size() >= kInFlight) {
        StartedWrite oldest = std::move(m_running.front());
        m_running.pop_front();
        try {
            co_await std::move(oldest.write);
        } catch (...) {
            record(oldest.memberUid, std::current_exception());
        }
    }
    if (m_slice.elapsed() >= kSliceMs) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // Restarted after the pause, so time spent in the event loop does not count towards the
        // next slice.
        m_slice.restart();
    }
}

void PacedWrites::add(QString memberUid, QCoro::Task<> write)
{
    m_running.push_back(StartedWrite{std::move(memberUid), std::move(write)});
    ++m_added;
}

QCoro::Task<FanOutOutcome> PacedWrites::finish()
{
    std::vector<StartedWrite> rest;
    rest.reserve(m_running.size());
    for (StartedWrite &write : m_running)
        rest.push_back(std::move(write));
    m_running.clear();
    const FanOutOutcome tail = co_await MemberFanOut::waitAll(std::move(rest));
    // A failure recorded earlier keeps its message; the tail's is used only when there was none.
    if (m_outcome.failedMembers.isEmpty())
        m_outcome.firstError = tail.firstError;
    for (const QString &uid : tail.failedMembers) {
        if (!m_outcome.failedMembers.contains(uid))
            m_outcome.failedMembers.append(uid);
    }
    co_return m_outcome;
}

void PacedWrites::record(const QString &memberUid, std::exception_ptr error)
{
    // The empty list marks the first failure, so the message must be taken before the member is
    // appended.
    if (m_outcome.failedMembers.isEmpty())
        m_outcome.firstError = failureText(error);
    if (!m_outcome.failedMembers.contains(memberUid))
        m_outcome.failedMembers.append(memberUid);
}

} // namespace velmo
