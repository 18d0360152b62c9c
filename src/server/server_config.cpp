/*
 * Fills a ServerConfig from an INI file and checks it, answering with a sentence about the first
 * problem or nullopt when there is none. load() checks single values, with whatever the config
 * already holds as the fallback for missing keys. problem() checks what load() lets through:
 * settings that depend on each other and the form of the web addresses. Some fields are written
 * while reading and others only at the end, so after load() reports a problem the config can be a
 * mix of old and new values.
 */
#include "server_config.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>

#include <span>

namespace velmo::server {

namespace {

bool isYes(const QString &value)
{
    return value == QLatin1String("true") || value == QLatin1String("yes") || value == QLatin1String("1");
}

// Tells a mistyped value from a plain "no", which isYes() alone cannot. Both compare exactly, so
// callers lower-case the value first.
bool isYesOrNo(const QString &value)
{
    return isYes(value) || value == QLatin1String("false") || value == QLatin1String("no") || value == QLatin1String("0");
}

} // namespace

bool ServerConfig::listensOnLoopback() const
{
    // QHostAddress parses only numeric addresses, so this name needs its own test. Any other host
    // name gives a null address below and counts as not loopback.
    if (listenAddress == QLatin1String("localhost"))
        return true;
    const QHostAddress address(listenAddress);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> ServerConfig::load(const QString &path, ServerConfig &config)
{
    // QSettings treats a missing file as an empty one, so without this check a wrong path would
    // quietly run on the fallbacks.
    if (!QFileInfo(path).isReadable())
        return QStringLiteral("Cannot read the settings file %1").arg(path);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return QStringLiteral("The settings file %1 is not a valid INI file").arg(path);
    const auto text = [&ini](const char *key, const QString &fallback) {
        const QVariant value = ini.value(QString::fromLatin1(key));
        // An unquoted value with commas comes back as a list.
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList().join(QLatin1Char(','));
        // Only a missing key takes the fallback; a key present with nothing after it gives an
        // empty text.
        return value.isValid() ? value.toString().trimmed() : fallback;
    };
    // Returns nullopt for a value that is no whole number or lies outside low to high, both ends
    // allowed. A missing key gives the fallback without a range check, while an empty value is
    // refused.
    const auto number = [&ini](const char *key, qint64 fallback, qint64 low, qint64 high) -> std::optional<qint64> {
        const QVariant value = ini.value(QString::fromLatin1(key));
        if (!value.isValid())
            return fallback;
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok || n < low || n > high)
            return std::nullopt;
        return n;
    };
    config.listenAddress = text("server/listen", config.listenAddress);
    // These numbers stay optional here and are checked after the grouped settings, so a bad events
    // or connections value is reported before a bad port.
    const auto port = number("server/port", config.port, 0, 65535);
    const auto threads = number("server/threads", config.threads, 1, 1024);
    const auto ioThreads = number("server/ioThreads", config.ioThreads, 1, 64);
    const QString plain = text("server/allowPlainHttp", QStringLiteral("false")).toLower();
    // Anything but true, yes or 1 counts as no, so a typo leaves plain HTTP off.
    config.allowPlainHttp = isYes(plain);
    config.tlsCertificate = text("tls/certificate", config.tlsCertificate);
    config.tlsKey = text("tls/key", config.tlsKey);
    config.databaseConnection = text("database/connection", config.databaseConnection);
    const auto pool = number("database/poolSize", config.poolSize, 1, 1000);
    const QString userInfo = text("google/userInfoUrl", config.googleUserInfoUrl.toString());
    // Strict parsing leaves a malformed address invalid instead of repairing it, and problem()
    // then refuses it.
    config.googleUserInfoUrl = QUrl(userInfo, QUrl::StrictMode);
    const QString tokenInfo = text("google/tokenInfoUrl", config.googleTokenInfoUrl.toString());
    config.googleTokenInfoUrl = QUrl(tokenInfo, QUrl::StrictMode);
    config.googleClientId = text("google/clientId", config.googleClientId);
    const auto googleTimeout = number("google/timeoutSeconds", config.googleTimeout.count(), 1, 60);
    const QString openSignUp = text("accounts/openSignUp", QStringLiteral("true")).toLower();
    if (!isYesOrNo(openSignUp))
        return QStringLiteral("accounts/openSignUp must be true or false");
    config.openSignUp = isYes(openSignUp);
    // The upper end is 2 to the power 40 bytes, 1 TiB. The cast comes before the shift because the
    // result does not fit in an int.
    const auto upload = number("limits/uploadBytes", config.uploadLimitBytes, 1, qint64(1) << 40);
    // The upper end is 87600 hours, ten years of 365 days.
    const auto hours = number("limits/sessionHours", config.sessionLifetime.count(), 1, 24 * 3650);
    const auto acquire = number("database/acquireTimeoutMs", config.databaseAcquireTimeout.count(), 10, 600000);
    const auto addressHours = number("files/addressHours", config.fileAddressLifetime.count(), 1, 24 * 365);
    struct Ranged {
        const char *key;
        qint64 value;
        qint64 low;
        qint64 high;
    };
    // Each row starts with the current setting as its fallback, and readRanged() overwrites it
    // with the value read. The rows are picked up by position at the end of load(), so a row added
    // or moved here changes the indexes there.
    Ranged events[] = {
        {"events/maxStreams", config.maxEventStreams, 1, 100000},
        {"events/maxStreamsPerUser", config.maxEventStreamsPerUser, 1, 1000},
        {"events/keepAliveSeconds", config.eventKeepAlive.count(), 1, 300},
        {"events/sessionCheckSeconds", config.eventSessionCheck.count(), 1, 3600},
    };
    // Reads each setting of a group within its range; the first out of range says so.
    const auto readRanged = [&number](std::span<Ranged> settings) -> std::optional<QString> {
        // The span refers to the caller's array, so writing through the reference is what hands
        // the values back. Rows after a failing one stay unread.
        for (Ranged &setting : settings) {
            const auto value = number(setting.key, setting.value, setting.low, setting.high);
            if (!value)
                return QStringLiteral("%1 must be a number from %2 to %3")
                    .arg(QLatin1String(setting.key))
                    .arg(setting.low)
                    .arg(setting.high);
            setting.value = *value;
        }
        return std::nullopt;
    };
    if (auto problem = readRanged(events))
        return problem;
    // Picked up by position as well, connections[0] to connections[6].
    Ranged connections[] = {
        {"connections/maxTotal", config.maxConnections, 1, 1000000},
        {"connections/maxPerAddress", config.maxConnectionsPerAddress, 1, 1000000},
        {"connections/headerSeconds", config.headerTimeout.count(), 1, 600},
        {"connections/idleSeconds", config.idleTimeout.count(), 1, 3600},
        {"connections/writeSeconds", config.writeTimeout.count(), 1, 600},
        {"connections/bodyWindowSeconds", config.bodyWindow.count(), 1, 600},
        {"connections/bodyWindowBytes", config.bodyWindowBytes, 1, qint64(1) << 30},
    };
    if (auto problem = readRanged(connections))
        return problem;
    QList<QHostAddress> proxies;
    const QString proxyList = text("connections/trustedProxies", QString());
    // Commas, white space or both separate the entries, and empty parts are dropped, so a trailing
    // comma does no harm and an empty setting means no proxies.
    for (const QString &entry : proxyList.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
        // Takes single numeric addresses only: a host name or a range with a /prefix gives a null
        // address and is refused.
        const QHostAddress proxy(entry);
        if (proxy.isNull())
            return QStringLiteral("connections/trustedProxies: \"%1\" is not an IP address").arg(entry.left(64));
        proxies.append(proxy);
    }
    // The messages from here on repeat by hand the limits passed to number() above, so a changed
    // limit has to be changed in both places.
    if (!port)
        return QStringLiteral("server/port must be a number from 0 to 65535");
    if (!ioThreads)
        return QStringLiteral("server/ioThreads must be a number from 1 to 64");
    if (!threads)
        return QStringLiteral("server/threads must be a number from 1 to 1024");
    if (!pool)
        return QStringLiteral("database/poolSize must be a number from 1 to 1000");
    if (!upload)
        return QStringLiteral("limits/uploadBytes must be a positive number");
    if (!hours)
        return QStringLiteral("limits/sessionHours must be a positive number of hours");
    if (!googleTimeout)
        return QStringLiteral("google/timeoutSeconds must be a number from 1 to 60");
    config.googleTimeout = std::chrono::seconds(*googleTimeout);
    if (!acquire)
        return QStringLiteral("database/acquireTimeoutMs must be a number from 10 to 600000");
    if (!addressHours)
        return QStringLiteral("files/addressHours must be a number of hours from 1 to 8760");
    // The narrowing to int loses nothing, since the largest limit among the values cast is
    // 1000000. The byte counts can be larger and stay 64-bit.
    config.port = int(*port);
    config.threads = int(*threads);
    config.ioThreads = int(*ioThreads);
    config.maxConnections = int(connections[0].value);
    config.maxConnectionsPerAddress = int(connections[1].value);
    config.headerTimeout = std::chrono::seconds(connections[2].value);
    config.idleTimeout = std::chrono::seconds(connections[3].value);
    config.writeTimeout = std::chrono::seconds(connections[4].value);
    config.bodyWindow = std::chrono::seconds(connections[5].value);
    config.bodyWindowBytes = connections[6].value;
    config.trustedProxies = proxies;
    config.poolSize = int(*pool);
    config.uploadLimitBytes = *upload;
    config.sessionLifetime = std::chrono::hours(*hours);
    config.databaseAcquireTimeout = std::chrono::milliseconds(*acquire);
    config.fileAddressLifetime = std::chrono::hours(*addressHours);
    config.maxEventStreams = int(events[0].value);
    config.maxEventStreamsPerUser = int(events[1].value);
    config.eventKeepAlive = std::chrono::seconds(events[2].value);
    config.eventSessionCheck = std::chrono::seconds(events[3].value);
    return std::nullopt;
}

std::optional<QString> ServerConfig::problem() const
{
    // The two differ only when exactly one is set; both empty means no TLS files and passes.
    if (tlsCertificate.isEmpty() != tlsKey.isEmpty())
        return QStringLiteral("tls/certificate and tls/key go together");
    // Listening on all interfaces is not loopback either, so without TLS it takes the explicit
    // allowPlainHttp.
    if (!usesTls() && !listensOnLoopback() && !allowPlainHttp)
        return QStringLiteral("Plain HTTP is served on loopback only: set tls/certificate and tls/key, "
                              "or server/allowPlainHttp = true behind a TLS proxy");
    // A valid QUrl may have another scheme or none at all, so the scheme is checked too; QUrl has
    // already lower-cased it.
    const auto isWebAddress = [](const QUrl &url) {
        return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    };
    if (!isWebAddress(googleUserInfoUrl))
        return QStringLiteral("google/userInfoUrl must be an http(s) address");
    if (!isWebAddress(googleTokenInfoUrl))
        return QStringLiteral("google/tokenInfoUrl must be an http(s) address");
    return std::nullopt;
}

} // namespace velmo::server
