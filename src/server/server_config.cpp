#include "server_config.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

namespace velmo::server {

bool ServerConfig::listensOnLoopback() const
{
    if (listenAddress == QLatin1String("localhost"))
        return true;
    const QHostAddress address(listenAddress);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> ServerConfig::load(const QString &path, ServerConfig &config)
{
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
        return value.isValid() ? value.toString().trimmed() : fallback;
    };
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
    const auto port = number("server/port", config.port, 0, 65535);
    const auto threads = number("server/threads", config.threads, 1, 1024);
    const QString plain = text("server/allowPlainHttp", QStringLiteral("false")).toLower();
    config.allowPlainHttp = plain == QLatin1String("true") || plain == QLatin1String("yes") || plain == QLatin1String("1");
    config.tlsCertificate = text("tls/certificate", config.tlsCertificate);
    config.tlsKey = text("tls/key", config.tlsKey);
    config.databaseConnection = text("database/connection", config.databaseConnection);
    const auto pool = number("database/poolSize", config.poolSize, 1, 1000);
    const QString userInfo = text("google/userInfoUrl", config.googleUserInfoUrl.toString());
    config.googleUserInfoUrl = QUrl(userInfo, QUrl::StrictMode);
    const auto upload = number("limits/uploadBytes", config.uploadLimitBytes, 1, qint64(1) << 40);
    const auto hours = number("limits/sessionHours", config.sessionLifetime.count(), 1, 24 * 3650);
    const auto acquire = number("database/acquireTimeoutMs", config.databaseAcquireTimeout.count(), 10, 600000);
    const auto addressHours = number("files/addressHours", config.fileAddressLifetime.count(), 1, 24 * 365);
    struct Ranged {
        const char *key;
        qint64 value;
        qint64 low;
        qint64 high;
    };
    Ranged events[] = {
        {"events/maxStreams", config.maxEventStreams, 1, 100000},
        {"events/maxStreamsPerUser", config.maxEventStreamsPerUser, 1, 1000},
        {"events/keepAliveSeconds", config.eventKeepAlive.count(), 1, 300},
        {"events/sessionCheckSeconds", config.eventSessionCheck.count(), 1, 3600},
    };
    for (Ranged &setting : events) {
        const auto value = number(setting.key, setting.value, setting.low, setting.high);
        if (!value)
            return QStringLiteral("%1 must be a number from %2 to %3")
                .arg(QLatin1String(setting.key))
                .arg(setting.low)
                .arg(setting.high);
        setting.value = *value;
    }
    if (!port)
        return QStringLiteral("server/port must be a number from 0 to 65535");
    if (!threads)
        return QStringLiteral("server/threads must be a number from 1 to 1024");
    if (!pool)
        return QStringLiteral("database/poolSize must be a number from 1 to 1000");
    if (!upload)
        return QStringLiteral("limits/uploadBytes must be a positive number");
    if (!hours)
        return QStringLiteral("limits/sessionHours must be a positive number of hours");
    if (!acquire)
        return QStringLiteral("database/acquireTimeoutMs must be a number from 10 to 600000");
    if (!addressHours)
        return QStringLiteral("files/addressHours must be a number of hours from 1 to 8760");
    config.port = int(*port);
    config.threads = int(*threads);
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
    if (tlsCertificate.isEmpty() != tlsKey.isEmpty())
        return QStringLiteral("tls/certificate and tls/key go together");
    if (!usesTls() && !listensOnLoopback() && !allowPlainHttp)
        return QStringLiteral("Plain HTTP is served on loopback only: set tls/certificate and tls/key, "
                              "or server/allowPlainHttp = true behind a TLS proxy");
    const QString scheme = googleUserInfoUrl.scheme();
    if (!googleUserInfoUrl.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("google/userInfoUrl must be an http(s) address");
    return std::nullopt;
}

} // namespace velmo::server
