/*
 * Mirrors one status list of the controller as rows that also hold a card's expansion and its
 * cached layout. When the list reports a change, sync first tries to apply that single change and
 * otherwise compares old and new contents, so that untouched rows keep their layouts. Heights are
 * worked out on demand: itemHeight may answer with an estimate, while measure and layout compute
 * the real card. Expanded task ids are kept apart from the rows, so expansion survives a rebuilt
 * row.
 */
#include "board/task_board_model.h"

#include "controllers/project_controller.h"

namespace velmo {

using namespace Qt::StringLiterals;

TaskBoardModel::TaskBoardModel(std::shared_ptr<ProjectController> controller, TaskStatus status, QObject *parent)
    : QAbstractListModel(parent), m_controller(std::move(controller)), m_status(status)
{
    // The list belongs to the controller, which the shared pointer held by this model keeps alive.
    m_list = &m_controller->taskListFor(status);
    m_list->observe(this, [this] { sync(); });
    sync();
}

TaskBoardModel::~TaskBoardModel() = default;

int TaskBoardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TaskBoardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return task(row).taskTitle;
    case Qt::AccessibleDescriptionRole:
        return cardDescription(task(row));
    case ExpandedRole:
        return isExpanded(row);
    case TaskIdRole:
        return task(row).taskID;
    default:
        return {};
    }
}

const Task &TaskBoardModel::task(int row) const
{
    return rowAt(row).task;
}

bool TaskBoardModel::isExpanded(int row) const
{
    return rowAt(row).expanded;
}

void TaskBoardModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).expanded == expanded)
        return;
    m_rows[row].expanded = expanded;
    const QString id = task(row).taskID;
    // Tasks without an id are not remembered, as they would all share one entry and expand
    // together.
    if (!id.isEmpty()) {
        if (expanded)
            m_expandedIds.insert(id);
        else
            m_expandedIds.remove(id);
    }
    const QModelIndex i = index(row);
    // Naming the role tells the view that the task itself is unchanged.
    Q_EMIT dataChanged(i, i, {ExpandedRole});
    Q_EMIT expansionChanged(row);
}

int TaskBoardModel::itemHeight(int row, int width) const
{
    // A cached layout counts only for the same width and the same expansion, so neither change has
    // to clear it.
    const Row &r = rowAt(row);
    if (r.layout && r.layout->width == width && r.layout->expanded == r.expanded)
        return r.layout->height;
    // An expanded card was tapped, so it is on screen: it is laid out exactly.
    if (r.expanded) {
        measure(row, width);
        return r.layout->height;
    }
    // Collapsed cards not yet measured get the average of those that were: heights of 120, 130 and
    // 140 give 130. Before the first measurement at this width a typical height stands in.
    if (m_measuredWidth == width && m_measuredCount > 0)
        return static_cast<int>(m_measuredSum / m_measuredCount);
    return TaskCardLayout::typicalCollapsedHeight(width);
}

bool TaskBoardModel::measure(int row, int width) const
{
    const Row &r = rowAt(row);
    if (r.layout && r.layout->width == width && r.layout->expanded == r.expanded)
        return false;
    // For an expanded card itemHeight would call measure again without end, so -1 is used, which
    // reports a change. A collapsed card reports one only if it differs from the estimate the view
    // has been given.
    const int before = r.expanded ? -1 : itemHeight(row, width);
    r.layout = std::make_shared<const TaskCardLayout>(TaskCardLayout::compute(task(row), r.expanded, width));
    if (!r.expanded) {
        // Heights from another width would distort the average, so it starts afresh.
        if (m_measuredWidth != width) {
            m_measuredWidth = width;
            m_measuredSum = 0;
            m_measuredCount = 0;
        }
        m_measuredSum += r.layout->height;
        ++m_measuredCount;
    }
    return r.layout->height != before;
}

bool TaskBoardModel::isMeasured(int row, int width) const
{
    const Row &r = rowAt(row);
    return r.layout && r.layout->width == width && r.layout->expanded == r.expanded;
}

const TaskCardLayout &TaskBoardModel::layout(int row, int width) const
{
    // After this call the row has a layout for this width. The reference is valid until the row is
    // measured anew, replaced or removed.
    measure(row, width);
    return *rowAt(row).layout;
}

TaskBoardModel::Row TaskBoardModel::makeRow(const Task &task) const
{
    Row r;
    r.task = task;
    if (!m_expandedIds.isEmpty())
        r.expanded = m_expandedIds.contains(task.taskID);
    return r;
}

void TaskBoardModel::sync()
{
    if (!followChange(m_list->lastChange()))
        compareWhole();
}

// Applies the reported change if its position fits and the resulting count matches the list. With
// 5 rows held and 2 inserted, the list must have 7; otherwise false sends sync to the full
// comparison.
bool TaskBoardModel::followChange(const ListChange &change)
{
    using Kind = ListChange::Kind;
    const QList<Task> &next = m_list->value();
    const qsizetype held = m_rows.size();
    const qsizetype at = change.row;
    const int row = static_cast<int>(at);
    switch (change.kind) {
    case Kind::Reset:
        return false;
    case Kind::Inserted: {
        if (change.count <= 0 || at < 0 || at > held || held + change.count != next.size())
            return false;
        beginInsertRows(QModelIndex(), row, row + static_cast<int>(change.count) - 1);
        m_rows.insert(at, change.count, Row());
        for (qsizetype i = at; i < at + change.count; ++i)
            m_rows[i] = makeRow(next.at(i));
        endInsertRows();
        return true;
    }
    case Kind::Removed:
        if (change.count <= 0 || at < 0 || at + change.count > held || held - change.count != next.size())
            return false;
        beginRemoveRows(QModelIndex(), row, row + static_cast<int>(change.count) - 1);
        m_rows.remove(at, change.count);
        endRemoveRows();
        return true;
    case Kind::Replaced:
        if (at < 0 || at >= held || held != next.size())
            return false;
        // A new row has no layout, so the card will be measured again, while makeRow restores its
        // expansion by id.
        m_rows[at] = makeRow(next.at(at));
        Q_EMIT dataChanged(index(row), index(row));
        return true;
    case Kind::MovedToEnd: {
        if (at < 0 || at >= held || held != next.size())
            return false;
        const int last = static_cast<int>(held) - 1;
        if (row != last) {
            // Qt wants the row before which the moved one goes, counted before the move, hence
            // last + 1 for the end. A row that is already last must not be announced as moved.
            beginMoveRows(QModelIndex(), row, row, QModelIndex(), last + 1);
            m_rows.move(at, last);
            endMoveRows();
        }
        m_rows[last] = makeRow(next.at(last));
        Q_EMIT dataChanged(index(last), index(last));
        return true;
    }
    }
    return false;
}

void TaskBoardModel::compareWhole()
{
    const QList<Task> &next = m_list->value();
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = next.size();

    // Entries handed on unchanged share their data, so these comparisons are cheap.
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_rows.at(prefix).task == next.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The bounds stop a row from counting in both prefix and suffix. Going from A A to A gives
    // prefix 1 and suffix 0, so one row is removed.
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && m_rows.at(oldCount - 1 - suffix).task == next.at(newCount - 1 - suffix))
        ++suffix;

    // One entry taken out and one added at the end (an edit moves its task there):
    // two row changes instead of rebuilding everything after the entry.
    if (oldCount == newCount && prefix < oldCount && suffix == 0) {
        // From A B C D to A C D B2, the prefix is 1 and the rows after B match one place earlier
        // up to the end. Row 1 is then removed and B2 appended, and C and D keep their layouts.
        qsizetype i = prefix;
        while (i + 1 < oldCount && m_rows.at(i + 1).task == next.at(i))
            ++i;
        if (i + 1 == oldCount) {
            beginRemoveRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(prefix));
            m_rows.removeAt(prefix);
            endRemoveRows();
            beginInsertRows(QModelIndex(), static_cast<int>(oldCount - 1), static_cast<int>(oldCount - 1));
            m_rows.append(makeRow(next.last()));
            endInsertRows();
            return;
        }
    }

    const qsizetype removed = oldCount - prefix - suffix;
    const qsizetype inserted = newCount - prefix - suffix;
    // No old row can be kept, so one reset replaces separate removals and insertions. Emptying the
    // list also ends here.
    if (removed > 0 && removed == oldCount && inserted == newCount) {
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(newCount);
        for (const Task &e : next)
            m_rows.append(makeRow(e));
        endResetModel();
        return;
    }
    // From A B C D to A X D, rows 1 and 2 are removed and X is inserted at 1. Removal comes first,
    // so the insertion position is simply the prefix.
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(prefix + removed - 1));
        m_rows.remove(prefix, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(prefix + inserted - 1));
        QList<Row> rows;
        rows.reserve(inserted);
        for (qsizetype i = prefix; i < prefix + inserted; ++i)
            rows.append(makeRow(next.at(i)));
        m_rows.insert(prefix, inserted, Row());
        for (qsizetype i = 0; i < inserted; ++i)
            m_rows[prefix + i] = std::move(rows[i]);
        endInsertRows();
    }
}

} // namespace velmo
