#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace velmo::fields {

// Tolerant readers: a missing key or a value of another type gives an empty optional.
std::optional<QString> text(const QVariantMap &doc, const QString &key);
std::optional<qint64> integer(const QVariantMap &doc, const QString &key);
std::optional<QDateTime> timestamp(const QVariantMap &doc, const QString &key);
std::optional<QVariantList> list(const QVariantMap &doc, const QString &key);
std::optional<QVariantMap> map(const QVariantMap &doc, const QString &key);

// The same rules for one value already taken from its document (a typed reader
// reading the stored bytes hands the values of the keys it knows one by one).
std::optional<QString> textOf(const QVariant &v);
std::optional<qint64> integerOf(const QVariant &v);
std::optional<QDateTime> timestampOf(const QVariant &v);
std::optional<QVariantList> listOf(const QVariant &v);
std::optional<QVariantMap> mapOf(const QVariant &v);
// integerOf, else an integer stored as text ("2"), else the fallback.
qint64 integerOrOf(const QVariant &v, qint64 fallback);

// Writers: an empty optional is written as null.
QVariant toVariant(const std::optional<QString> &v);
QVariant toVariant(const std::optional<qint64> &v);
QVariant toVariant(const std::optional<QDateTime> &v);
QVariant toVariant(const std::optional<QVariantList> &v);
QVariant toVariant(const std::optional<QVariantMap> &v);

// Convenience for entries read by key (tasks, members, deliverables).
QString textOr(const QVariantMap &entry, const QString &key, const QString &fallback = {});
qint64 integerOr(const QVariantMap &entry, const QString &key, qint64 fallback);

} // namespace velmo::fields
