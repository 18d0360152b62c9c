#pragma once

#include "state/notifier.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <functional>
#include <memory>
#include <utility>

namespace velmo {

// Observer plumbing shared by Rx, RxList and RxMap.
class Observable {
public:
    Observable() : m_notifier(std::make_unique<Notifier>()) {}
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    Notifier *notifier() const { return m_notifier.get(); }
    // Calls fn on every notification until context is destroyed.
    template<typename Fn>
    QMetaObject::Connection observe(QObject *context, Fn fn) const
    {
        return QObject::connect(m_notifier.get(), &Notifier::changed, context, std::move(fn));
    }
    void notify() const { m_notifier->notify(); }

private:
    std::unique_ptr<Notifier> m_notifier;
};

// An observable value: notifies when assigned a value different from the one it
// holds; the first assignment after creation always notifies.
template<typename T>
class Rx : public Observable {
public:
    Rx() = default;
    explicit Rx(T initial) : m_value(std::move(initial)) {}

    const T &value() const { return m_value; }
    const T &operator()() const { return m_value; }

    void set(T value)
    {
        const bool changed = !m_assigned || !(m_value == value);
        m_assigned = true;
        m_value = std::move(value);
        if (changed)
            notify();
    }
    Rx &operator=(T value)
    {
        set(std::move(value));
        return *this;
    }
    // Changes the value in place and notifies (for records edited field by field).
    template<typename Fn>
    void modify(Fn fn)
    {
        fn(m_value);
        m_assigned = true;
        notify();
    }
    // Changes the value in place without notifying; the caller notifies the controller's observers.
    T &raw() { return m_value; }

private:
    T m_value{};
    bool m_assigned = false;
};

// What the last change of an RxList did to its rows, for observers that follow
// the list row by row instead of comparing it with what they hold.
struct ListChange {
    enum class Kind {
        Reset,     // anything else: compare the whole list
        Inserted,  // count rows inserted at row
        Removed,   // count rows removed from row
        Replaced,  // the entry at row replaced
        MovedToEnd // the entry at row taken out and a new entry appended in its place
    };
    Kind kind = Kind::Reset;
    qsizetype row = 0;
    qsizetype count = 0;
};

// An observable list: every change of its contents notifies; lastChange() tells
// the observers what changed while they are notified.
template<typename T>
class RxList : public Observable {
public:
    const QList<T> &value() const { return m_items; }
    const ListChange &lastChange() const { return m_lastChange; }
    const QList<T> &operator()() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const T &at(qsizetype i) const { return m_items.at(i); }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

    void set(QList<T> items)
    {
        m_items = std::move(items);
        changed({});
    }
    void append(T item)
    {
        m_items.append(std::move(item));
        changed({ListChange::Kind::Inserted, m_items.size() - 1, 1});
    }
    void appendAll(const QList<T> &items)
    {
        const qsizetype first = m_items.size();
        m_items.append(items);
        changed({ListChange::Kind::Inserted, first, items.size()});
    }
    void insert(qsizetype i, T item)
    {
        m_items.insert(i, std::move(item));
        changed({ListChange::Kind::Inserted, i, 1});
    }
    void replaceAt(qsizetype i, T item)
    {
        m_items[i] = std::move(item);
        changed({ListChange::Kind::Replaced, i, 1});
    }
    void removeAt(qsizetype i)
    {
        m_items.removeAt(i);
        changed({ListChange::Kind::Removed, i, 1});
    }
    // Takes the entry at i out and appends item at the end.
    void moveToEnd(qsizetype i, T item)
    {
        m_items.removeAt(i);
        m_items.append(std::move(item));
        changed({ListChange::Kind::MovedToEnd, i, 1});
    }
    template<typename Pred>
    qsizetype removeIf(Pred pred)
    {
        const qsizetype n = m_items.removeIf(pred);
        changed({});
        return n;
    }
    void clear()
    {
        m_items.clear();
        changed({});
    }
    // Changes the contents in place and notifies once.
    template<typename Fn>
    void modify(Fn fn)
    {
        fn(m_items);
        changed({});
    }

private:
    void changed(ListChange change)
    {
        m_lastChange = change;
        notify();
        m_lastChange = {};
    }

    QList<T> m_items;
    ListChange m_lastChange;
};

// An observable map: every change of its contents notifies.
template<typename K, typename V>
class RxMap : public Observable {
public:
    const QMap<K, V> &value() const { return m_items; }
    const QMap<K, V> &operator()() const { return m_items; }
    V get(const K &key, const V &fallback = V()) const { return m_items.value(key, fallback); }
    bool contains(const K &key) const { return m_items.contains(key); }
    qsizetype size() const { return m_items.size(); }

    void insert(const K &key, V value)
    {
        m_items.insert(key, std::move(value));
        notify();
    }
    void remove(const K &key)
    {
        m_items.remove(key);
        notify();
    }
    void set(QMap<K, V> items)
    {
        m_items = std::move(items);
        notify();
    }
    void clear()
    {
        m_items.clear();
        notify();
    }

private:
    QMap<K, V> m_items;
};

} // namespace velmo
