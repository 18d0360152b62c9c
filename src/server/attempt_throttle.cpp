/*
 * Counts attempts per subject in the attempt_throttle table and works out how long the next one
 * must wait. admit does the counting and refusing, while forgive and clear take counts back once
 * an attempt proves harmless. All times come from the database clock, and the state is in its
 * rows, not in this object.
 */
#include "attempt_throttle.h"

#include "api_error.h"
#include "pg_pool.h"

#include <algorithm>

namespace velmo::server {

AttemptThrottle::AttemptThrottle(PgPool &pool) : m_pool(pool)
{
}

// With 5 free attempts, the 4th leaves no wait, the 5th 30 s, the 6th 60 s and the 9th 480 s; the
// 10th would give 960 s and is capped at 900.
std::chrono::seconds AttemptThrottle::delayAfter(int attempts, int freeAttempts)
{
    if (attempts < freeAttempts)
        return std::chrono::seconds(0);
    // Doubling from kFirstDelay; past 2^10 the cap has long been reached.
    const int doublings = std::min(attempts - freeAttempts, 10);
    return std::min(std::chrono::seconds(kFirstDelay.count() << doublings), kMaxDelay);
}

void AttemptThrottle::admit(std::vector<Rule> rules)
{
    // Rows are locked in one order, so that two attempts never wait for each other's locks.
    std::sort(rules.begin(), rules.end(), [](const Rule &a, const Rule &b) { return a.subject < b.subject; });
    rules.erase(std::unique(rules.begin(), rules.end(), [](const Rule &a, const Rule &b) { return a.subject == b.subject; }),
                rules.end());
    m_pool.inTransaction([&](PgConnection &db) {
        std::vector<int> counts;
        qint64 wait = 0;
        for (const Rule &rule : rules) {
            // The upsert takes the row's lock until the transaction ends; the clock is
            // read after the lock was taken (now() would be when the transaction began).
            const PgResult row = db.exec(
                "INSERT INTO attempt_throttle (subject) VALUES ($1) "
                "ON CONFLICT (subject) DO UPDATE SET subject = excluded.subject "
                "RETURNING attempts::bigint, "
                "ceil(extract(epoch FROM next_allowed_at - clock_timestamp()))::bigint, "
                "last_attempt_at < clock_timestamp() - make_interval(secs => $2::bigint)",
                PgParams().text(rule.subject).integer(rule.memory.count()));
            // Rounded up, so even a fraction of a second left counts as 1 and refuses. A time
            // already past gives zero or less and leaves wait alone.
            wait = std::max(wait, row.bigint(0, 1));
            counts.push_back(row.boolean(0, 2) ? 0 : int(row.bigint(0, 0)));
        }
        // Every rule is looked at before any count is written, so one subject that must wait
        // leaves the others uncounted.
        if (wait > 0)
            throw ApiError::tooManyAttempts(std::chrono::seconds(wait));
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const int attempts = counts[i] + 1;
            db.exec("UPDATE attempt_throttle SET attempts = $2::int, last_attempt_at = clock_timestamp(), "
                    "next_allowed_at = clock_timestamp() + make_interval(secs => $3::bigint) WHERE subject = $1",
                    PgParams().text(rules[i].subject).integer(attempts)
                        .integer(delayAfter(attempts, rules[i].freeAttempts).count()));
        }
    });
}

void AttemptThrottle::forgive(const Rule &rule)
{
    m_pool.inTransaction([&](PgConnection &db) {
        const PgResult row = db.exec("SELECT attempts::bigint FROM attempt_throttle WHERE subject = $1 FOR UPDATE",
                                     PgParams().text(rule.subject));
        if (row.rows() == 0)
            return;
        // The wait is worked out anew from the last attempt: with 5 free attempts, going from 6
        // back to 5 shortens it from 60 s to 30 s.
        const int attempts = std::max(int(row.bigint(0, 0)) - 1, 0);
        db.exec("UPDATE attempt_throttle SET attempts = $2::int, "
                "next_allowed_at = last_attempt_at + make_interval(secs => $3::bigint) WHERE subject = $1",
                PgParams().text(rule.subject).integer(attempts).integer(delayAfter(attempts, rule.freeAttempts).count()));
    });
}

void AttemptThrottle::clear(const QString &subject)
{
    m_pool.inTransaction([&](PgConnection &db) {
        db.exec("DELETE FROM attempt_throttle WHERE subject = $1", PgParams().text(subject));
    });
}

void AttemptThrottle::purge()
{
    m_pool.inTransaction([&](PgConnection &db) {
        // Rows do not record their rule's memory, so the longest one applies to all.
        db.exec("DELETE FROM attempt_throttle WHERE last_attempt_at < now() - make_interval(secs => $1::bigint) "
                "AND next_allowed_at < now()",
                PgParams().integer(kLongestMemory.count()));
    });
}

} // namespace velmo::server
