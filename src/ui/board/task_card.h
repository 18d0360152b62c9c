#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace velmo {

// One deliverable entry as the board shows it.
struct DeliverableTile {
    QString urlDownload;
    QString filename;
};

// What a card shows of one task entry, read tolerantly: a missing key or a value
// of another type gives an empty text, priority 3 ("Future Priority"), no
// deliverables; integers stored as text ("2") are read as integers.
struct TaskCard {
    QString taskID;
    QString taskTitle;
    QString taskDescription;
    QString phase;
    QString pilot;
    QString copilot;
    QString startDate;
    QString endDate;
    QString status;
    qint64 priorityLevel = 3;
    qint64 isDeliverableNeededForCompletion = 2;
    QList<DeliverableTile> deliverables;

    static TaskCard fromEntry(const QVariantMap &entry);
};

// The card's label of a priority level: 1 "High Priority", 2 "Regular Priority",
// anything else "Future Priority".
QString priorityLabel(qint64 level);

} // namespace velmo
