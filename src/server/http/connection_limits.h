#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velmo::server::http {

// Counts the open connections, in total and per peer address, and admits a new
// one only within both limits. A connection beyond them is closed at once,
// before anything is read or allocated for it.
class ConnectionLimits {
public:
    ConnectionLimits(int maxTotal, int maxPerAddress) : m_maxTotal(maxTotal), m_maxPerAddress(maxPerAddress) {}

    // Held for as long as the connection is open; gives its place back when destroyed.
    class Admission {
    public:
        Admission(ConnectionLimits *limits, std::string address)
            : m_limits(limits), m_address(std::move(address))
        {
        }
        ~Admission();
        Admission(const Admission &) = delete;
        Admission &operator=(const Admission &) = delete;

    private:
        ConnectionLimits *m_limits;
        std::string m_address;
    };

    // Null when the connection would pass a limit.
    std::unique_ptr<Admission> admit(const std::string &address);

    int total();
    int refused();

private:
    void release(const std::string &address);

    const int m_maxTotal;
    const int m_maxPerAddress;
    std::mutex m_mutex;
    std::map<std::string, int> m_perAddress;
    int m_total = 0;
    int m_refused = 0;
};

} // namespace velmo::server::http
