#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <optional>
#include <semaphore>

namespace velmo::server {

// Password hashing (argon2id takes 64 MiB and a good part of a core for each
// hash) runs a few at a time: a burst of sign-ups waits here instead of
// taking memory and every core. A wait longer than the deadline answers 503,
// so that a request never hangs on the queue.
class HashingGate {
public:
    // Two hashes at once take 128 MiB; a burst of sixteen sign-ups waits a few seconds.
    static constexpr int kSlots = 2;
    static constexpr std::chrono::milliseconds kMaxWait{10000};

    explicit HashingGate(int slots = kSlots, std::chrono::milliseconds maxWait = kMaxWait);

    // hashPassword and verifyPassword of credentials, each inside a slot.
    std::optional<QByteArray> hash(const QByteArray &password);
    bool verify(const QByteArray &hash, const QByteArray &password);

    // How many hashes and verifications ran so far, and the most that ran at once.
    int runs() const { return m_runs.load(); }
    int mostAtOnce() const { return m_mostAtOnce.load(); }

private:
    class Slot;

    std::counting_semaphore<> m_slots;
    const std::chrono::milliseconds m_maxWait;
    std::atomic<int> m_runs{0};
    std::atomic<int> m_running{0};
    std::atomic<int> m_mostAtOnce{0};
};

} // namespace velmo::server
