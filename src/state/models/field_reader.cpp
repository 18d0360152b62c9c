#include "models/field_reader.h"

namespace velmo::fields {

std::optional<QString> text(const QVariantMap &doc, const QString &key)
{
    const QVariant v = doc.value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<qint64> integer(const QVariantMap &doc, const QString &key)
{
    const QVariant v = doc.value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> timestamp(const QVariantMap &doc, const QString &key)
{
    const QVariant v = doc.value(key);
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    return std::nullopt;
}

std::optional<QVariantList> list(const QVariantMap &doc, const QString &key)
{
    const QVariant v = doc.value(key);
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return std::nullopt;
}

std::optional<QVariantMap> map(const QVariantMap &doc, const QString &key)
{
    const QVariant v = doc.value(key);
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    return std::nullopt;
}

QVariant toVariant(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<qint64> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<QDateTime> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<QVariantList> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<QVariantMap> &v) { return v ? QVariant(*v) : QVariant(); }

QString textOr(const QVariantMap &entry, const QString &key, const QString &fallback)
{
    return text(entry, key).value_or(fallback);
}

qint64 integerOr(const QVariantMap &entry, const QString &key, qint64 fallback)
{
    if (auto v = integer(entry, key))
        return *v;
    // Tolerate integers stored as text ("2").
    bool ok = false;
    const qint64 parsed = entry.value(key).toString().trimmed().toLongLong(&ok);
    return ok ? parsed : fallback;
}

} // namespace velmo::fields
