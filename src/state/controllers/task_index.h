#pragma once

#include "models/task.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velmo {

// Where each task of the board's three lists is, by task id, so that a move, an
// edit or a delete finds its task without walking the lists.
//
// The lists only grow at their ends and lose entries anywhere, so a task's row
// only ever moves up: the row kept for it is a hint, and the task is at it or a
// few rows above. A task far above its hint has the rows of its list indexed
// again. An id held by more than one entry is not indexed at all: the caller
// walks the lists for it.
class TaskIndex {
public:
    struct Place {
        TaskStatus status = TaskStatus::Todo;
        qsizetype row = -1;
    };
    using ListOf = std::function<const QList<Task> &(TaskStatus)>;

    explicit TaskIndex(ListOf lists) : m_lists(std::move(lists)) {}

    // The three lists were replaced: they are indexed again from scratch when a
    // task is next looked for (a load that is never searched costs nothing here).
    void rebuild();
    // The list of status got a new last entry.
    void appended(TaskStatus status);
    // The entry with this id was taken out of its list.
    void removed(const QString &taskID);

    // Where the task is; nothing when no list holds it or more than one entry has its id.
    std::optional<Place> find(const QString &taskID);
    // More than one entry of the lists has this id.
    bool isShared(const QString &taskID)
    {
        indexIfStale();
        return m_shared.contains(taskID);
    }

private:
    void indexIfStale();
    void indexList(TaskStatus status);
    void add(const QString &taskID, Place place);

    ListOf m_lists;
    QHash<QString, Place> m_places;
    QSet<QString> m_shared;
    bool m_stale = false;
};

} // namespace velmo
