#include "board/task_card.h"

#include "models/field_reader.h"

namespace velmo {

using namespace Qt::StringLiterals;

TaskCard TaskCard::fromEntry(const QVariantMap &entry)
{
    TaskCard c;
    c.taskID = fields::textOr(entry, u"taskID"_s);
    c.taskTitle = fields::textOr(entry, u"taskTitle"_s);
    c.taskDescription = fields::textOr(entry, u"taskDescription"_s);
    c.phase = fields::textOr(entry, u"phase"_s);
    c.pilot = fields::textOr(entry, u"pilot"_s);
    c.copilot = fields::textOr(entry, u"copilot"_s);
    c.startDate = fields::textOr(entry, u"startDate"_s);
    c.endDate = fields::textOr(entry, u"endDate"_s);
    c.status = fields::textOr(entry, u"status"_s);
    c.priorityLevel = fields::integerOr(entry, u"priorityLevel"_s, 3);
    c.isDeliverableNeededForCompletion = fields::integerOr(entry, u"isDeliverableNeededForCompletion"_s, 2);
    const QVariantList list = fields::list(entry, u"deliverables"_s).value_or(QVariantList());
    for (const QVariant &item : list) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap m = item.toMap();
        c.deliverables.append({fields::textOr(m, u"urlDownload"_s), fields::textOr(m, u"filename"_s)});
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

} // namespace velmo
