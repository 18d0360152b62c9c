#pragma once

#include <QString>

#include <chrono>
#include <vector>

namespace velmo::server {

class PgPool;

// Slows guessing down without locking anyone out. Every attempt on a subject
// (an account, a client address) is counted before it is checked, under the
// subject's row lock, so that attempts running at the same time cannot all
// pass one look at the count. The first attempts of a subject go through at
// once; past them, each further attempt must wait twice as long as the one
// before (kFirstDelay doubling up to kMaxDelay) and is refused with 429 and
// the wait until then. Refused attempts are not counted, so the owner of an
// account gets through as soon as the wait has passed. A subject left quiet
// for its rule's memory starts afresh.
class AttemptThrottle {
public:
    struct Rule {
        QString subject;
        int freeAttempts;
        std::chrono::seconds memory;
    };

    static constexpr std::chrono::seconds kFirstDelay{30};
    static constexpr std::chrono::seconds kMaxDelay{15 * 60};
    // The longest memory of any rule: purge() deletes rows quiet for longer.
    static constexpr std::chrono::seconds kLongestMemory{24 * 60 * 60};

    explicit AttemptThrottle(PgPool &pool);

    // Counts one attempt under every rule, or counts nothing and throws
    // ApiError(429) with the longest wait when any subject must still wait.
    void admit(std::vector<Rule> rules);
    // The attempt admitted under the rule turned out harmless (the provider
    // was unreachable, the address's owner signed in): it no longer counts.
    void forgive(const Rule &rule);
    // Forgets every attempt on the subject (its owner proved who they are).
    void clear(const QString &subject);
    // Deletes the rows of subjects quiet for longer than kLongestMemory.
    void purge();

    // The wait after the attempts-th attempt of a rule with freeAttempts.
    static std::chrono::seconds delayAfter(int attempts, int freeAttempts);

private:
    PgPool &m_pool;
};

} // namespace velmo::server
