/*
 * Builds the words for a task's priority and spoken description, leaving out the dates and pilot
 * that are empty.
 */
#include "board/task_card.h"

namespace velmo {

using namespace Qt::StringLiterals;

QString priorityLabel(qint64 level)
{
    if (level == 1)
        return u"High Priority"_s;
    if (level == 2)
        return u"Regular Priority"_s;
    return u"Future Priority"_s;
}

QString cardDescription(const Task &task)
{
    QStringList parts;
    if (!task.startDate.isEmpty())
        parts.append(u"Starts %1"_s.arg(task.startDate));
    if (!task.endDate.isEmpty())
        parts.append(u"ends %1"_s.arg(task.endDate));
    if (!task.pilot.isEmpty())
        parts.append(u"pilot %1"_s.arg(task.pilot));
    parts.append(priorityLabel(task.priorityLevel));
    QString text = parts.join(u", "_s);
    // The priority is appended without a condition, so text has a first character; with just an
    // end date, "ends" becomes "Ends".
    text[0] = text[0].toUpper();
    return text;
}

} // namespace velmo
