/*
 * Reads a task from its stored form by two routes and writes it back. fromCbor() walks the bytes
 * once and fills the fields directly; when it meets a form the view cannot read, it drops that
 * result and takes the route through decode() and fromMap(). Both routes must give equal tasks, so
 * a change to a key or a fallback belongs in both.
 */
#include "models/task.h"

#include "models/field_reader.h"
#include "values/cbor_document_view.h"

#include <string_view>

namespace velmo {

using namespace Qt::StringLiterals;

TaskStatus taskStatusFromUtf8(std::string_view text)
{
    if (text == "todo")
        return TaskStatus::Todo;
    if (text == "inProgress")
        return TaskStatus::InProgress;
    return TaskStatus::Completed;
}

TaskStatus taskStatusFromText(const QString &text)
{
    if (text == u"todo"_s)
        return TaskStatus::Todo;
    if (text == u"inProgress"_s)
        return TaskStatus::InProgress;
    return TaskStatus::Completed;
}

QString taskStatusText(TaskStatus status)
{
    switch (status) {
    case TaskStatus::Todo:
        return u"todo"_s;
    case TaskStatus::InProgress:
        return u"inProgress"_s;
    case TaskStatus::Completed:
        // Shares the final return with any value outside the enum, so a status text is always
        // returned.
        break;
    }
    return u"completed"_s;
}

Task Task::fromMap(const QVariantMap &map)
{
    Task t;
    t.taskID = fields::textOr(map, u"taskID"_s);
    t.taskTitle = fields::textOr(map, u"taskTitle"_s);
    t.taskDescription = fields::textOr(map, u"taskDescription"_s);
    t.phase = fields::textOr(map, u"phase"_s);
    t.pilot = fields::textOr(map, u"pilot"_s);
    t.copilot = fields::textOr(map, u"copilot"_s);
    t.startDate = fields::textOr(map, u"startDate"_s);
    t.endDate = fields::textOr(map, u"endDate"_s);
    t.status = taskStatusFromText(fields::textOr(map, u"status"_s));
    // The field still holds its default at this point and so serves as its own fallback: without a
    // usable value the priority stays 3.
    t.priorityLevel = fields::integerOr(map, u"priorityLevel"_s, t.priorityLevel);
    t.isDeliverableNeededForCompletion =
        fields::integerOr(map, u"isDeliverableNeededForCompletion"_s, t.isDeliverableNeededForCompletion);
    // A value that is not a list becomes an empty list here, while requiredDeliverables below
    // keeps "no list" apart from "empty list".
    t.deliverables = taskFilesOf(map.value(u"deliverables"_s)).value_or(QList<TaskFile>());
    t.requiredDeliverables = taskFilesOf(map.value(u"requiredDeliverables"_s));
    return t;
}

Task Task::fromCbor(QByteArrayView data, cbor::TextCache &texts)
{
    // Fallbacks come from here and not from t, which an earlier occurrence of the same key may
    // have changed: a priorityLevel of 1 followed by one that is not a number must give 3, as the
    // map would.
    static const Task defaults;
    Task t;
    cbor::DocumentView view(data);
    // For texts that may repeat from task to task, which the cache lets them share.
    const auto text = [&view, &texts] { return view.text(&texts).value_or(QString()); };
    bool filesRead = true;
    const auto integer = [&view, &texts](qint64 fallback) {
        // A stored integer is taken directly; any other value goes through the tolerant
        // conversion, so the text "2" still gives 2.
        if (const std::optional<qint64> i = view.integer())
            return *i;
        return fields::integerOrOf(view.toVariant(&texts), fallback);
    };
    // A key met twice counts with its last value, as in the document's map.
    while (view.next()) {
        const std::string_view key = view.key();
        // Titles, descriptions and ids are one per task: nothing to share.
        if (key == "taskTitle")
            t.taskTitle = view.text().value_or(QString());
        else if (key == "taskDescription")
            t.taskDescription = view.text().value_or(QString());
        else if (key == "taskID")
            t.taskID = view.text().value_or(QString());
        else if (key == "status")
            t.status = taskStatusFromUtf8(view.textBytes().value_or(std::string_view()));
        else if (key == "phase")
            t.phase = text();
        else if (key == "pilot")
            t.pilot = text();
        else if (key == "copilot")
            t.copilot = text();
        else if (key == "startDate")
            t.startDate = text();
        else if (key == "endDate")
            t.endDate = text();
        else if (key == "priorityLevel")
            t.priorityLevel = integer(defaults.priorityLevel);
        else if (key == "isDeliverableNeededForCompletion")
            t.isDeliverableNeededForCompletion = integer(defaults.isDeliverableNeededForCompletion);
        else if (key == "deliverables") {
            std::optional<QList<TaskFile>> files;
            // Once one list has failed, the && skips reading further ones, because the whole
            // result is dropped below anyway.
            filesRead = filesRead && readTaskFiles(view, texts, files);
            t.deliverables = std::move(files).value_or(QList<TaskFile>());
        } else if (key == "requiredDeliverables")
            filesRead = filesRead && readTaskFiles(view, texts, t.requiredDeliverables);
    }
    // One unreadable spot is enough to discard all fields read so far and decode the whole
    // document. Bytes that decode() rejects become an empty map, which gives a task made of the
    // defaults.
    if (!view.isPlain() || !filesRead)
        return fromMap(cbor::decode(data.toByteArray(), &texts).value_or(QVariantMap()));
    return t;
}

QVariantMap Task::toJson() const
{
    QVariantMap m;
    m.insert(u"taskTitle"_s, taskTitle);
    m.insert(u"phase"_s, phase);
    m.insert(u"isDeliverableNeededForCompletion"_s, isDeliverableNeededForCompletion);
    m.insert(u"taskDescription"_s, taskDescription);
    m.insert(u"taskID"_s, taskID);
    // The namespace is needed because a plain toJson here would find the member function, which
    // takes no list.
    m.insert(u"deliverables"_s, velmo::toJson(deliverables));
    m.insert(u"requiredDeliverables"_s, requiredDeliverables ? QVariant(velmo::toJson(*requiredDeliverables)) : QVariant());
    m.insert(u"pilot"_s, pilot);
    m.insert(u"copilot"_s, copilot);
    m.insert(u"startDate"_s, startDate);
    m.insert(u"endDate"_s, endDate);
    m.insert(u"status"_s, taskStatusText(status));
    m.insert(u"priorityLevel"_s, priorityLevel);
    return m;
}

const QStringList &Task::keyOrder()
{
    // Must hold the same thirteen keys that toJson() inserts, since the map itself sorts them.
    static const QStringList keys{u"taskTitle"_s, u"phase"_s, u"isDeliverableNeededForCompletion"_s,
                                  u"taskDescription"_s, u"taskID"_s, u"deliverables"_s,
                                  u"requiredDeliverables"_s, u"pilot"_s, u"copilot"_s, u"startDate"_s,
                                  u"endDate"_s, u"status"_s, u"priorityLevel"_s};
    return keys;
}

} // namespace velmo
