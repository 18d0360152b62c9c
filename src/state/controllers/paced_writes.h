#pragma once

#include "controllers/member_fan_out.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QString>

#include <deque>

namespace velmo {

// Many store writes started from the UI thread without stalling it: the writes
// start in the order they are added, at most kInFlight of them run at once (so
// their completions come back in small bursts), and the starting gives the event
// loop a turn whenever it has held the thread for kSliceMs. Failures are gathered
// as MemberFanOut::waitAll gathers them: by member uid, first message kept.
//
//   PacedWrites writes;
//   for (...) {
//       co_await writes.ready();
//       writes.add(uid, store->replace(path, data));
//   }
//   const FanOutOutcome outcome = co_await writes.finish();
class PacedWrites {
public:
    static constexpr std::size_t kInFlight = 256;
    static constexpr qint64 kSliceMs = 4;

    PacedWrites();

    // Waits, when needed, until one more write may start.
    QCoro::Task<> ready();
    // The write has been started for this member's copy.
    void add(QString memberUid, QCoro::Task<> write);
    // Waits for every write still running; the combined outcome of all of them.
    QCoro::Task<FanOutOutcome> finish();

    // Writes added so far.
    qsizetype added() const { return m_added; }

private:
    void record(const QString &memberUid, std::exception_ptr error);

    std::deque<StartedWrite> m_running;
    FanOutOutcome m_outcome;
    QElapsedTimer m_slice;
    qsizetype m_added = 0;
};

} // namespace velmo
