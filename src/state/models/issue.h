#pragma once

#include "models/task.h"
#include "state/rx.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace velmo {

// One bar of the timeline, made from a task entry and never stored. Its days are
// calendar days (QDate), so moving a bar across a daylight-saving change never
// shifts a date. notify() redraws its bar and its row in the task list.
class Issue : public Observable {
public:
    // The task's "taskID": the document id of the task in every member's copy.
    QString id;
    // The task list the issue was made from: 1 to-do, 2 in progress, 3 completed.
    int number = 1;
    // The task's "taskTitle".
    QString title;
    // First and last day of the task (inclusive). Invalid when the stored text is not a date.
    QDate startTime;
    QDate endTime;
    bool selected = false;
    // The bar's new dates are being written; it shows a busy indicator instead of its handles.
    bool saving = false;
    // Pixels by which the dragged part of the bar has moved to the right.
    double dragOffset = 0;
    // Days of the bar that lie on the chart; refreshed whenever the bar is laid out.
    std::optional<qint64> remainingWidth;
    // The chart's horizontal scroll offset when the current drag began.
    double scrollAtDragStart = 0;

    // Both days are known; only such issues have a bar and can be moved.
    bool hasDates() const { return startTime.isValid() && endTime.isValid(); }

    void toggleSelect()
    {
        selected = !selected;
        notify();
    }
};

using IssueRef = std::shared_ptr<Issue>;
using IssueList = QList<IssueRef>;

// The years a bar can lie in. A date text outside them is taken for a typing
// slip and read as no date, so that one far date cannot stretch the chart.
inline constexpr int kFirstChartYear = 1900;
inline constexpr int kLastChartYear = 2200;

// A task's date text ("2024/3/7", also "2024/03/07") as a day; invalid when it
// is not one or lies outside the chart's years.
QDate issueDateFromText(const QVariant &text);

// The issue of one task; number is 1, 2 or 3 after the list the task came from.
IssueRef issueFromTask(const Task &task, int number);

// The issues of the three task lists: to-do (1), then in progress (2), then
// completed (3), each in list order.
IssueList issuesFromTasks(const QList<Task> &todo, const QList<Task> &inProgress, const QList<Task> &completed);

// The chart's order: by start, then end, then number, all ascending (stable).
void sortIssues(IssueList &issues);
bool issuesAreSorted(const IssueList &issues);

} // namespace velmo
