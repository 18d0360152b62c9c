#pragma once

#include <QByteArray>
#include <QStringList>

namespace velmo::server {

// A PostgreSQL array literal of texts (for a $n::text[] parameter): every
// element quoted, quotes and backslashes escaped.
QByteArray pgTextArray(const QStringList &items);

} // namespace velmo::server
