#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace velmo {

// One stored document as the store hands it out: its id and its key/value map.
// Values are QVariant: null (QVariant()), bool, qint64, double, QString,
// QDateTime (UTC, milliseconds), QVariantList, QVariantMap.
struct Document {
    QString id;
    QVariantMap data;
    bool exists = false;

    // Missing keys read as null.
    QVariant value(const QString &key) const { return data.value(key); }
};

using DocumentList = QList<Document>;

enum class SortOrder { Ascending, Descending };

} // namespace velmo
