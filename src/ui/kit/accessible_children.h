#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHash>

#include <utility>

namespace velmo {

// The accessible objects of a painted list's rows, made when a screen reader
// first asks for a row and kept (registered with Qt) until the rows change.
class AccessibleChildren {
public:
    AccessibleChildren() = default;
    AccessibleChildren(const AccessibleChildren &) = delete;
    AccessibleChildren &operator=(const AccessibleChildren &) = delete;
    ~AccessibleChildren() { reset(); }

    // The row's object, made by make() the first time.
    template <typename Make> QAccessibleInterface *at(int index, Make &&make)
    {
        if (const auto it = m_ids.constFind(index); it != m_ids.constEnd())
            return QAccessible::accessibleInterface(*it);
        QAccessibleInterface *child = std::forward<Make>(make)();
        m_ids.insert(index, QAccessible::registerAccessibleInterface(child));
        return child;
    }
    // The row of an object made here, or -1.
    int indexOf(const QAccessibleInterface *child) const
    {
        for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    // Forgets every row's object (the rows changed).
    void reset()
    {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
    }

private:
    QHash<int, QAccessible::Id> m_ids;
};

} // namespace velmo
