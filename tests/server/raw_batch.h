#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace velmo::test {

// One batch replacing one document, sent as any program could send it: with a
// session's token and the X-Velmo-Client it chooses (none when client is empty).
// Fails the test unless the server applied it.
void rawReplace(const QUrl &server, const QString &sessionToken, const std::optional<QString> &client,
                const QString &path, const QVariantMap &data);

} // namespace velmo::test
