#pragma once

#include "values/document.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace velmo {

// A plain value object whose fields are the document keys; a key missing
// from the stored document, or of another type, gives an empty field.
struct Task {
    std::optional<QString> taskTitle;
    std::optional<QString> phase;
    std::optional<QString> taskDescription;
    std::optional<QString> pilot;
    std::optional<QString> copilot;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<qint64> priorityLevel;
    std::optional<QString> taskID;
    std::optional<QString> status;
    std::optional<qint64> isDeliverableNeededForCompletion;
    std::optional<QVariantList> deliverables;
    std::optional<QVariantList> requiredDeliverables;

    static Task fromMap(const QVariantMap &map);
    // The stored form; keyOrder() gives the order of its keys.
    QVariantMap toJson() const;
    static const QStringList &keyOrder();
    bool operator==(const Task &) const = default;
};

} // namespace velmo
