#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmo {

// What whoever deploys Velmo chooses: read from an INI file ("velmo.conf" in the
// XDG config location, or the file named by --config / VELMO_CONFIG).
struct DeploymentSettings {
    // The cloud app's six settings.
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId = QStringLiteral("velmo");
    QString authDomain;
    QString storageBucket;

    // "embedded" (the default: one SQLite database on this machine) or "server".
    QString backend = QStringLiteral("embedded");
    QUrl serverUrl;

    // Google sign-in. Never logged.
    QString googleClientId;
    QString googleClientSecret;
    QUrl googleAuthorizationUrl = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    QUrl googleTokenUrl = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
    QUrl googleUserInfoUrl = QUrl(QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo"));

    // Thumbnails of file types in the notes column: pdf, doc, xls, ppt, other.
    QStringList thumbnailUrls;

    // Reads the file; keys that are absent keep their defaults. A missing file gives the defaults.
    static DeploymentSettings load(const QString &iniPath);
    // The file to read: the explicit path if given, else VELMO_CONFIG, else the XDG default.
    static QString resolvePath(const QString &explicitPath);
};

// Where this machine's data lives: --data-dir, VELMO_DATA_DIR, or the
// application data location; the image cache under the XDG cache location.
struct DataLocations {
    QString dataDir;
    QString cacheDir;
    QString databasePath() const;
    QString filesDir() const;
    QString imageCacheDir() const;

    static DataLocations resolve(const QString &explicitDataDir);
};

} // namespace velmo
