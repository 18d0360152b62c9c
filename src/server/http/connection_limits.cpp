/*
 * Keeps the connection counts under one mutex: admit takes a place and hands out an Admission,
 * whose destructor returns it through release. The ConnectionLimits object must therefore outlive
 * every Admission.
 */
#include "connection_limits.h"

namespace velmo::server::http {

ConnectionLimits::Admission::~Admission()
{
    m_limits->release(m_address);
}

std::unique_ptr<ConnectionLimits::Admission> ConnectionLimits::admit(const std::string &address)
{
    {
        std::lock_guard lock(m_mutex);
        auto found = m_perAddress.find(address);
        const int fromAddress = found == m_perAddress.end() ? 0 : found->second;
        // The counts do not include the new connection yet, hence >=: with a per-address limit of
        // 2, the third is refused.
        if (m_total >= m_maxTotal || fromAddress >= m_maxPerAddress) {
            ++m_refused;
            return nullptr;
        }
        ++m_total;
        if (found == m_perAddress.end())
            m_perAddress.emplace(address, 1);
        else
            ++found->second;
    }
    return std::make_unique<Admission>(this, address);
}

void ConnectionLimits::release(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    --m_total;
    auto found = m_perAddress.find(address);
    // Dropping the entry at zero keeps the map to addresses that hold a place.
    if (found != m_perAddress.end() && --found->second <= 0)
        m_perAddress.erase(found);
}

int ConnectionLimits::total()
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

int ConnectionLimits::refused()
{
    std::lock_guard lock(m_mutex);
    return m_refused;
}

} // namespace velmo::server::http
