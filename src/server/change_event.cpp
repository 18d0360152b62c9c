#include "change_event.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

namespace velmo::server {

QByteArray sessionKey(const QString &token)
{
    const QByteArray bytes = token.toUtf8();
    QByteArray key(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char *>(key.data()), std::size_t(key.size()),
                       reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()), nullptr, 0);
    return key;
}

} // namespace velmo::server

namespace velmo::server::sse {

std::string change(const ChangeEvent &event)
{
    QJsonObject data{{QStringLiteral("path"), event.path},
                     {QStringLiteral("kind"), event.removed ? QStringLiteral("removed") : QStringLiteral("written")},
                     {QStringLiteral("origin"), event.origin}};
    if (!event.removed)
        data.insert(QStringLiteral("document"), QString::fromLatin1(event.document.toBase64()));
    // Compact JSON is one line: the strings' own line breaks are escaped.
    const QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
    std::string out = "id: " + std::to_string(event.seq) + "\nevent: change\ndata: ";
    out.append(json.constData(), std::size_t(json.size()));
    out += "\n\n";
    return out;
}

std::string reset(qint64 seq)
{
    return "id: " + std::to_string(seq) + "\nevent: reset\ndata: {}\n\n";
}

std::string comment(const std::string &text)
{
    return ": " + text + "\n\n";
}

} // namespace velmo::server::sse
