#pragma once

#include "board/task_card.h"
#include "board/task_card_layout.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <memory>

namespace velmo {

class ProjectController;
struct ListChange;
template<typename T>
class RxList;

// The tasks of one board column as a list model. It follows the
// controller's list row by row: an entry added, removed, replaced or moved to
// the end becomes that one row change (a move between columns costs one row
// each), so cards keep their expanded state and the view its scroll position
// and selection. Only a list set anew is compared with the rows held.
//
// Cards are read and laid out lazily: itemHeight() answers for a collapsed card
// that was never measured with the mean height of the cards measured so far (a
// guess from the fonts before any), without reading its entry; measure() replaces
// it with the exact height. The view measures only the cards it is about to show,
// so opening a column of thousands of cards touches only those.
class TaskBoardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ExpandedRole = Qt::UserRole + 1, TaskIdRole };

    TaskBoardModel(std::shared_ptr<ProjectController> controller, TaskStatus status, QObject *parent = nullptr);
    ~TaskBoardModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    TaskStatus status() const { return m_status; }
    const Task &task(int row) const;

    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);

    // The row's height for an item of this width: exact once measured, else a guess.
    int itemHeight(int row, int width) const;
    // Lays the card out exactly for this width; true when its height differs from
    // the one itemHeight() gave before.
    bool measure(int row, int width) const;
    // Whether the row's current face holds an exact layout for this width.
    bool isMeasured(int row, int width) const;
    // The exact layout of the card's current face (measures when needed).
    const TaskCardLayout &layout(int row, int width) const;

Q_SIGNALS:
    // A card was expanded or collapsed.
    void expansionChanged(int row);

private:
    struct Row {
        Task task;
        bool expanded = false;
        mutable std::shared_ptr<const TaskCardLayout> layout; // exact, for layoutWidth

    };

    void sync();
    // Applies the list's last change to the rows; false when it cannot say (the
    // list was set anew) or does not fit the rows held.
    bool followChange(const ListChange &change);
    // Compares the list with the rows held, end to end.
    void compareWhole();
    Row makeRow(const Task &task) const;
    const Row &rowAt(int row) const { return m_rows.at(row); }

    std::shared_ptr<ProjectController> m_controller;
    const RxList<Task> *m_list = nullptr;
    TaskStatus m_status;
    QList<Row> m_rows;
    QSet<QString> m_expandedIds;
    // Exactly measured collapsed cards, for the guess.
    mutable qint64 m_measuredSum = 0;
    mutable qint64 m_measuredCount = 0;
    mutable int m_measuredWidth = -1;
};

} // namespace velmo
