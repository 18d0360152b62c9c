/*
 * Limits how many password hashes run at once. hash() and verify() each build a Slot, which blocks
 * the calling thread until the shared semaphore lets it in, then call the credentials function on
 * that same thread.
 */
#include "hashing_gate.h"

#include "api_error.h"

#include "auth/credentials.h"

namespace velmo::server {

// Holds one slot for its lifetime; throws ApiError(503) when none came free in time.
class HashingGate::Slot {
public:
    explicit Slot(HashingGate &gate) : m_gate(gate)
    {
        if (!m_gate.m_slots.try_acquire_for(m_gate.m_maxWait))
            throw ApiError::unavailable(QStringLiteral("The server is busy checking passwords; try again in a moment"));
        ++m_gate.m_runs;
        const int running = ++m_gate.m_running;
        int most = m_gate.m_mostAtOnce.load();
        // A failed exchange reloads most, so the loop ends once this thread or another has
        // recorded a value at least as high as running.
        while (running > most && !m_gate.m_mostAtOnce.compare_exchange_weak(most, running)) {
        }
    }
    ~Slot()
    {
        // Lowered before the slot is released, so the count of running hashes never exceeds the
        // number of slots.
        --m_gate.m_running;
        m_gate.m_slots.release();
    }
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;

private:
    HashingGate &m_gate;
};

HashingGate::HashingGate(int slots, std::chrono::milliseconds maxWait) : m_slots(slots), m_maxWait(maxWait)
{
}

std::optional<QByteArray> HashingGate::hash(const QByteArray &password)
{
    const Slot slot(*this);
    return credentials::hashPassword(password);
}

bool HashingGate::verify(const QByteArray &hash, const QByteArray &password)
{
    const Slot slot(*this);
    return credentials::verifyPassword(hash, password);
}

} // namespace velmo::server
