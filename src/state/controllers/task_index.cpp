/*
 * Finds a task's list and row from its id, indexing late and correcting itself on lookup. A
 * rebuild only empties the index and marks it stale; the next find or isShared reads the lists.
 * After that, appended and removed adjust single entries, while the rows of other tasks may lag
 * behind until find corrects them.
 */
#include "controllers/task_index.h"

namespace velmo {

namespace {
// How far above its hint a task is looked for before its list is indexed again.
constexpr qsizetype kNearby = 64;
constexpr TaskStatus kStatuses[] = {TaskStatus::Todo, TaskStatus::InProgress, TaskStatus::Completed};
} // namespace

void TaskIndex::rebuild()
{
    m_places.clear();
    m_shared.clear();
    m_stale = true;
}

void TaskIndex::indexIfStale()
{
    if (!m_stale)
        return;
    m_stale = false;
    for (TaskStatus status : kStatuses)
        indexList(status);
}

void TaskIndex::indexList(TaskStatus status)
{
    const QList<Task> &list = m_lists(status);
    m_places.reserve(m_places.size() + list.size());
    for (qsizetype row = 0; row < list.size(); ++row)
        add(list.at(row).taskID, {status, row});
}

void TaskIndex::add(const QString &taskID, Place place)
{
    // A shared id stays in m_shared until rebuild, even when one of its entries is removed.
    if (m_shared.contains(taskID))
        return;
    auto it = m_places.find(taskID);
    if (it == m_places.end()) {
        m_places.insert(taskID, place);
    } else if (it->status != place.status || it->row != place.row) {
        m_places.erase(it);
        m_shared.insert(taskID);
    }
}

void TaskIndex::appended(TaskStatus status)
{
    if (m_stale)
        return; // indexed with the rest
    // Must be called after the list has grown, because the new entry is read from its end.
    const QList<Task> &list = m_lists(status);
    if (!list.isEmpty())
        add(list.last().taskID, {status, list.size() - 1});
}

void TaskIndex::removed(const QString &taskID)
{
    if (m_stale)
        return;
    m_places.remove(taskID);
}

std::optional<TaskIndex::Place> TaskIndex::find(const QString &taskID)
{
    indexIfStale();
    const auto it = m_places.find(taskID);
    if (it == m_places.end())
        return std::nullopt;
    const QList<Task> &list = m_lists(it->status);
    // With hint 100 and 90 entries left, the search starts at row 89 and ends after row 26, 64
    // rows in all. An empty list gives -1 and skips the loop.
    qsizetype row = std::min(it->row, list.size() - 1);
    for (const qsizetype stop = std::max<qsizetype>(-1, row - kNearby); row > stop; --row) {
        if (list.at(row).taskID == taskID) {
            it->row = row;
            return *it;
        }
    }
    // Many entries above it were removed: its list's rows are indexed again.
    const TaskStatus status = it->status;
    // The old rows must go first, or add would take a task's new row for a second entry and mark
    // its id as shared.
    for (auto other = m_places.begin(); other != m_places.end();) {
        if (other->status == status)
            other = m_places.erase(other);
        else
            ++other;
    }
    indexList(status);
    const auto again = m_places.constFind(taskID);
    if (again == m_places.constEnd())
        return std::nullopt;
    return *again;
}

} // namespace velmo
