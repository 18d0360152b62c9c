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

bool isOwnChange(const ChangeEvent &event, const ChangeOrigin &reader)
{
    return !event.origin.isEmpty() && !event.session.isEmpty() && event.origin == reader.client
        && event.session == reader.session;
}

} // namespace velmo::server

namespace velmo::server::sse {

std::string change(const ChangeEvent &event, bool ownChange)
{
    const QJsonObject fields{{QStringLiteral("path"), event.path},
                             {QStringLiteral("kind"), event.removed ? QStringLiteral("removed") : QStringLiteral("written")},
                             {QStringLiteral("origin"), ownChange ? event.origin : QString()}};
    // Compact JSON is one line: the strings' own line breaks are escaped.
    QByteArray json = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    std::string out = "id: " + std::to_string(event.seq) + "\nevent: change\ndata: ";
    if (!event.removed) {
        // The document goes in as its base64 (nothing in it needs escaping), not
        // through a JSON string of it: a large one is copied once, not four times.
        const QByteArray encoded = event.document.toBase64();
        json.chop(1); // the closing brace
        out.reserve(out.size() + std::size_t(json.size() + encoded.size()) + 32);
        out.append(json.constData(), std::size_t(json.size()));
        out += ",\"document\":\"";
        out.append(encoded.constData(), std::size_t(encoded.size()));
        out += "\"}";
    } else {
        out.append(json.constData(), std::size_t(json.size()));
    }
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
