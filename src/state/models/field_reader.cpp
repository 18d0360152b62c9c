/*
 * Moves values between loosely typed document maps and typed optionals. The readers that take a
 * key fetch the value and pass it to the matching "Of" function, so each type rule stands in one
 * place. The "Or" forms add a fallback, and the toVariant overloads go the other way.
 */
#include "models/field_reader.h"

namespace velmo::fields {

std::optional<QString> textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<qint64> integerOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The cast drops any fraction, so comparing back shows whether there was one: 2.0 gives 2,
        // while 2.5 becomes 2, differs and gives an empty optional.
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> timestampOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    return std::nullopt;
}

std::optional<QVariantList> listOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return std::nullopt;
}

std::optional<QVariantMap> mapOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    return std::nullopt;
}

qint64 integerOrOf(const QVariant &v, qint64 fallback)
{
    if (auto i = integerOf(v))
        return *i;
    // Tolerate integers stored as text ("2").
    bool ok = false;
    // The value 2.5 fails here as well, because its text is not an integer, and ends in the
    // fallback; " 7 " gives 7.
    const qint64 parsed = v.toString().trimmed().toLongLong(&ok);
    return ok ? parsed : fallback;
}

// For a missing key value() returns an invalid QVariant, which fails the type checks, so absence
// needs no test of its own.
std::optional<QString> text(const QVariantMap &doc, const QString &key) { return textOf(doc.value(key)); }
std::optional<qint64> integer(const QVariantMap &doc, const QString &key) { return integerOf(doc.value(key)); }
std::optional<QDateTime> timestamp(const QVariantMap &doc, const QString &key) { return timestampOf(doc.value(key)); }
std::optional<QVariantList> list(const QVariantMap &doc, const QString &key) { return listOf(doc.value(key)); }
std::optional<QVariantMap> map(const QVariantMap &doc, const QString &key) { return mapOf(doc.value(key)); }

// A set but empty string stays a string; only an unset optional becomes null.
QVariant toVariant(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<qint64> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<QDateTime> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<QVariantList> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant toVariant(const std::optional<QVariantMap> &v) { return v ? QVariant(*v) : QVariant(); }

QString textOr(const QVariantMap &entry, const QString &key, const QString &fallback)
{
    // The fallback covers a missing key or another type. A stored "" is returned as it is.
    return text(entry, key).value_or(fallback);
}

qint64 integerOr(const QVariantMap &entry, const QString &key, qint64 fallback)
{
    return integerOrOf(entry.value(key), fallback);
}

} // namespace velmo::fields
