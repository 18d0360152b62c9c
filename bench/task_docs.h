#pragma once

// The task documents the board's benchmarks store: titles, descriptions of 4 to
// 28 words, 0 to 2 deliverables, as the program writes them.

#include "models/task.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace velmo::bench {

// Task i under the id task<i, five digits or more>, with this stored status text.
inline QVariantMap taskDoc(int i, const QString &status)
{
    using namespace Qt::StringLiterals;

    static const QStringList words =
        u"align the optical bench and measure focal length of every lens before review grind polish coat"_s.split(
            u' ');
    QString description;
    for (int k = 0; k < 4 + i % 25; ++k)
        description += words.at((i + 3 * k) % words.size()) + u' ';
    Task t;
    t.taskTitle = u"Task %1 %2"_s.arg(i).arg(words.at(i % words.size()));
    t.phase = i % 2 ? u"3D Design"_s : u"Optical Design"_s;
    t.isDeliverableNeededForCompletion = 2;
    t.taskDescription = description.trimmed();
    t.taskID = u"task%1"_s.arg(i, 5, 10, QLatin1Char('0'));
    for (int k = 0; k < i % 3; ++k)
        t.deliverables.append({u"file:///files/taskDeliverables/x%1/d%2.pdf"_s.arg(i).arg(k), u"d%1.pdf"_s.arg(k)});
    t.requiredDeliverables = std::nullopt;
    t.pilot = u"Mia"_s;
    t.copilot = u"Yuri"_s;
    t.startDate = u"2030/1/%1"_s.arg(1 + i % 28);
    t.endDate = u"2030/2/%1"_s.arg(1 + i % 28);
    t.priorityLevel = 1 + i % 3;
    QVariantMap doc = t.toJson();
    doc.insert(u"status"_s, status);
    return doc;
}

} // namespace velmo::bench
