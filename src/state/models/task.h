#pragma once

#include "models/task_file.h"
#include "values/cbor_codec.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string_view>

namespace velmo {

// The board column a task belongs to.
enum class TaskStatus { Todo, InProgress, Completed };

// "todo" and "inProgress" name their columns; any other stored text (or none) is completed.
TaskStatus taskStatusFromText(const QString &text);
// The same for the stored UTF-8 bytes of the text.
TaskStatus taskStatusFromUtf8(std::string_view text);
// The stored text of a status: "todo", "inProgress" or "completed".
QString taskStatusText(TaskStatus status);

// One task of a project, read tolerantly from its stored document: a missing key or
// a value of another type gives "" for texts, priority 3, deliverables not needed
// (2) and no deliverables; integers stored as text ("2") are read as integers;
// entries of the file lists that are not maps are left out.
struct Task {
    QString taskID;
    QString taskTitle;
    QString taskDescription;
    QString phase;
    QString pilot;
    QString copilot;
    QString startDate;
    QString endDate;
    TaskStatus status = TaskStatus::Completed;
    qint64 priorityLevel = 3;
    qint64 isDeliverableNeededForCompletion = 2;
    // The files uploaded with the task.
    QList<TaskFile> deliverables;
    // The files handed in when the task was completed; absent (stored as null) before.
    std::optional<QList<TaskFile>> requiredDeliverables;

    static Task fromMap(const QVariantMap &map);
    // The same task read straight from the stored bytes (no map built on the way);
    // gives exactly what fromMap(decode(data)) gives, damaged bytes included.
    static Task fromCbor(QByteArrayView data, cbor::TextCache &texts);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const Task &) const = default;
};

} // namespace velmo

// Every field may be moved in memory as bytes: a growing list of tasks moves
// them without touching each one.
Q_DECLARE_TYPEINFO(velmo::Task, Q_RELOCATABLE_TYPE);
