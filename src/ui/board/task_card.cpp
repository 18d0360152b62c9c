#include "board/task_card.h"

#include "models/field_reader.h"

namespace velmo {

using namespace Qt::StringLiterals;

TaskCard TaskCard::fromTask(const Task &task)
{
    TaskCard c;
    static_cast<Task &>(c) = task;
    for (const QVariant &item : task.deliverables) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap m = item.toMap();
        c.tiles.append({fields::textOr(m, u"urlDownload"_s), fields::textOr(m, u"filename"_s)});
    }
    return c;
}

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
    text[0] = text[0].toUpper();
    return text;
}

} // namespace velmo
