/*
 * Completes typed link addresses, checks that an address is absolute, and decides which stored
 * addresses may be opened. The opening test stands on its own: it parses the path again and admits
 * only a few schemes, whatever was checked when the address was stored.
 */
#include "models/asset_address.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace velmo {

using namespace Qt::StringLiterals;

QString linkAddressFromInput(const QString &typed)
{
    const QString address = typed.trimmed();
    return address.contains("https://"_L1) ? address : "https://"_L1 + address;
}

bool isAbsoluteAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString hostPart = url.scheme() + "://"_L1;
    if (!text.startsWith(hostPart, Qt::CaseInsensitive))
        return true; // "mailto:someone@example.com" and other addresses without a host part
    if (url.host().isEmpty())
        return false;
    // "https://ftp://x" reads as host "ftp" with an empty port: two schemes, not an address.
    const QString rest = text.mid(hostPart.size());
    // Without a "/", "?" or "#" indexOf gives -1, and left(-1) returns the whole rest.
    const QString authority = rest.left(rest.indexOf(QRegularExpression(u"[/?#]"_s)));
    return !authority.endsWith(u':');
}

std::optional<QUrl> openableAssetAddress(const QString &path, const QString &filesRoot)
{
    const QUrl url(path.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == "http"_L1 || scheme == "https"_L1)
        return url.host().isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    if (scheme == "mailto"_L1)
        return url.path().isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    if (scheme != "file"_L1 || !url.host().isEmpty() || filesRoot.isEmpty())
        return std::nullopt;
    // The real places of both, with links and ".." resolved; both must exist.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    const QString root = QFileInfo(filesRoot).canonicalFilePath();
    if (file.isEmpty() || root.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    // The added slash keeps out neighbours: with root "/data/files", "/data/files2/a.txt" does not
    // match.
    if (!file.startsWith(root + u'/'))
        return std::nullopt;
    // Built from the resolved path, so the address handed out is the one that was compared.
    return QUrl::fromLocalFile(file);
}

} // namespace velmo
