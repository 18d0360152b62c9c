/*
 * Builds the timeline's issues from the three task lists and puts them in chart order. Date texts
 * pass through issueDateFromText(), which leaves an unusable one as an invalid day, and
 * chartOrder() then places such issues behind the dated ones.
 */
#include "models/issue.h"

#include "models/date_text.h"

#include <algorithm>

namespace velmo {

namespace {

// Shared by the sort and the sorted check so that the two cannot disagree. It dereferences both
// entries, so a list must hold no null.
bool chartOrder(const IssueRef &a, const IssueRef &b)
{
    // Issues without dates go last, keeping their list order.
    if (a->hasDates() != b->hasDates())
        return a->hasDates();
    if (a->startTime != b->startTime)
        return a->startTime < b->startTime;
    if (a->endTime != b->endTime)
        return a->endTime < b->endTime;
    return a->number < b->number;
}

} // namespace

QDate issueDateFromText(const QVariant &text)
{
    if (text.typeId() != QMetaType::QString)
        return {};
    const QDate day = fromDateText(text.toString()).value_or(QDate());
    // Both limits are inclusive; "20240/3/7" is a valid QDate but is dropped here.
    if (!day.isValid() || day.year() < kFirstChartYear || day.year() > kLastChartYear)
        return {};
    return day;
}

IssueRef issueFromTask(const Task &task, int number)
{
    // Each call makes a new Issue, so selection and drag state start at their defaults.
    auto issue = std::make_shared<Issue>();
    issue->id = task.taskID;
    issue->number = number;
    issue->title = task.taskTitle;
    issue->startTime = issueDateFromText(task.startDate);
    issue->endTime = issueDateFromText(task.endDate);
    return issue;
}

IssueList issuesFromTasks(const QList<Task> &todo, const QList<Task> &inProgress, const QList<Task> &completed)
{
    IssueList issues;
    issues.reserve(todo.size() + inProgress.size() + completed.size());
    for (const Task &task : todo)
        issues.append(issueFromTask(task, 1));
    for (const Task &task : inProgress)
        issues.append(issueFromTask(task, 2));
    for (const Task &task : completed)
        issues.append(issueFromTask(task, 3));
    // Still in list order; sorting is a separate step.
    return issues;
}

void sortIssues(IssueList &issues)
{
    std::stable_sort(issues.begin(), issues.end(), chartOrder);
}

bool issuesAreSorted(const IssueList &issues)
{
    return std::is_sorted(issues.begin(), issues.end(), chartOrder);
}

} // namespace velmo
