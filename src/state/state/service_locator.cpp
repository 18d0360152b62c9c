/*
 * Builds the one shared registry on first use and clears it selectively.
 */
#include "state/service_locator.h"

namespace velmo {

ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

void ServiceLocator::removeAll()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // erase() hands back the next entry, so only kept entries advance the iterator.
        if (it->second.permanent)
            ++it;
        else
            it = m_entries.erase(it);
    }
}

} // namespace velmo
