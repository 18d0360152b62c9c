#pragma once

#include <unordered_map>

#include <memory>
#include <typeindex>

namespace velmo {

// Controllers by type. Registering keeps an instance that is already there;
// permanent registrations survive removeAll().
class ServiceLocator {
public:
    static ServiceLocator &instance();

    template<typename T>
    std::shared_ptr<T> put(std::shared_ptr<T> object, bool permanent = false)
    {
        const std::type_index key(typeid(T));
        auto it = m_entries.find(key);
        if (it != m_entries.end())
            return std::static_pointer_cast<T>(it->second.object);
        m_entries.emplace(key, Entry{object, permanent});
        return object;
    }
    // The registered instance, or null.
    template<typename T>
    std::shared_ptr<T> find() const
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        return it == m_entries.end() ? nullptr : std::static_pointer_cast<T>(it->second.object);
    }
    // The registered instance; registers a fresh one when there is none.
    template<typename T>
    std::shared_ptr<T> findOrCreate()
    {
        if (auto existing = find<T>())
            return existing;
        return put(std::make_shared<T>());
    }
    template<typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) > 0;
    }
    // Drops the registration of T, permanent or not.
    template<typename T>
    void remove()
    {
        m_entries.erase(std::type_index(typeid(T)));
    }
    // Drops every registration that is not permanent.
    void removeAll();
    // Drops everything (tests).
    void reset() { m_entries.clear(); }

private:
    struct Entry {
        std::shared_ptr<void> object;
        bool permanent = false;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
};

template<typename T>
std::shared_ptr<T> find()
{
    return ServiceLocator::instance().find<T>();
}

} // namespace velmo
