#pragma once

// Deployment settings are read from an INI file: "velmo.conf" in the XDG config
// location (user first, then the system directories), or the file named by
// --config FILE or the environment variable VELMO_CONFIG. Every key is optional;
// an absent key keeps the default below. docs/velmo.conf.example shows them all.
//
//   [cloud]       apiKey, appId, messagingSenderId, projectId, authDomain, storageBucket
//   [backend]     mode ("embedded" or "server"), serverUrl, serverCa
//   [google]      clientId, clientSecret, authorizationUrl, tokenUrl, userInfoUrl
//   [thumbnails]  pdf, doc, xls, video, other   (addresses of the file-type pictures)
//
// Values containing commas must be quoted ("a,b"): unquoted they are read as a list
// and joined again with ",".

#include <QString>
#include <QUrl>

namespace velmo {

// Addresses of the pictures shown for attached files by type. Empty when not configured.
struct ThumbnailUrls {
    QUrl pdf;
    QUrl doc;
    QUrl xls;
    QUrl video;
    QUrl other;
    bool operator==(const ThumbnailUrls &) const = default;
};

// What whoever deploys Velmo chooses.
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
    // A PEM file of certificate authorities trusted for the server besides the system's.
    QString serverCaFile;

    // Google sign-in. Never logged.
    QString googleClientId;
    QString googleClientSecret;
    QUrl googleAuthorizationUrl = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    QUrl googleTokenUrl = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
    QUrl googleUserInfoUrl = QUrl(QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo"));

    ThumbnailUrls thumbnails;

    bool operator==(const DeploymentSettings &) const = default;

    // Reads the file; keys that are absent (or addresses that do not parse) keep
    // their defaults. A missing or unreadable file gives the defaults.
    static DeploymentSettings load(const QString &iniPath);
    // The file to read: the explicit path if given, else VELMO_CONFIG, else
    // "velmo.conf" in the application's XDG config location.
    static QString resolvePath(const QString &explicitPath);
    // "--server URL": the team server at that address, whatever the file says.
    void useServer(const QUrl &url);
    bool usesServer() const { return backend == QLatin1String("server"); }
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
