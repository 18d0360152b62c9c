#include "models/task.h"

#include "models/field_reader.h"

namespace velmo {

Task Task::fromMap(const QVariantMap &map)
{
    Task r;
    r.taskTitle = fields::text(map, QStringLiteral("taskTitle"));
    r.phase = fields::text(map, QStringLiteral("phase"));
    r.taskDescription = fields::text(map, QStringLiteral("taskDescription"));
    r.pilot = fields::text(map, QStringLiteral("pilot"));
    r.copilot = fields::text(map, QStringLiteral("copilot"));
    r.startDate = fields::text(map, QStringLiteral("startDate"));
    r.endDate = fields::text(map, QStringLiteral("endDate"));
    r.priorityLevel = fields::integer(map, QStringLiteral("priorityLevel"));
    r.taskID = fields::text(map, QStringLiteral("taskID"));
    r.status = fields::text(map, QStringLiteral("status"));
    r.isDeliverableNeededForCompletion = fields::integer(map, QStringLiteral("isDeliverableNeededForCompletion"));
    r.deliverables = fields::list(map, QStringLiteral("deliverables"));
    r.requiredDeliverables = fields::list(map, QStringLiteral("requiredDeliverables"));
    return r;
}

QVariantMap Task::toJson() const
{
    QVariantMap m;
    m.insert(QStringLiteral("taskTitle"), fields::toVariant(taskTitle));
    m.insert(QStringLiteral("phase"), fields::toVariant(phase));
    m.insert(QStringLiteral("isDeliverableNeededForCompletion"), fields::toVariant(isDeliverableNeededForCompletion));
    m.insert(QStringLiteral("taskDescription"), fields::toVariant(taskDescription));
    m.insert(QStringLiteral("taskID"), fields::toVariant(taskID));
    m.insert(QStringLiteral("deliverables"), fields::toVariant(deliverables));
    m.insert(QStringLiteral("requiredDeliverables"), fields::toVariant(requiredDeliverables));
    m.insert(QStringLiteral("pilot"), fields::toVariant(pilot));
    m.insert(QStringLiteral("copilot"), fields::toVariant(copilot));
    m.insert(QStringLiteral("startDate"), fields::toVariant(startDate));
    m.insert(QStringLiteral("endDate"), fields::toVariant(endDate));
    m.insert(QStringLiteral("status"), fields::toVariant(status));
    m.insert(QStringLiteral("priorityLevel"), fields::toVariant(priorityLevel));
    return m;
}

const QStringList &Task::keyOrder()
{
    static const QStringList keys{QStringLiteral("taskTitle"), QStringLiteral("phase"), QStringLiteral("isDeliverableNeededForCompletion"), QStringLiteral("taskDescription"), QStringLiteral("taskID"), QStringLiteral("deliverables"), QStringLiteral("requiredDeliverables"), QStringLiteral("pilot"), QStringLiteral("copilot"), QStringLiteral("startDate"), QStringLiteral("endDate"), QStringLiteral("status"), QStringLiteral("priorityLevel")};
    return keys;
}

} // namespace velmo
