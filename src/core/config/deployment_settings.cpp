/*
 * Finds the INI file with the deployment settings and reads it over the built-in defaults.
 * resolvePath() picks the file, load() fills a default DeploymentSettings through the small read
 * helpers, and useServer() can then switch the result to a given server. A missing or unreadable
 * file is not reported: load() returns the defaults.
 */
#include "config/deployment_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace velmo {

namespace {

const QString kFileName = QStringLiteral("velmo.conf");

// The value under group/key as text, or nothing when the key is absent. An
// unquoted value with commas comes back from QSettings as a list: join it again.
std::optional<QString> text(const QSettings &ini, const QString &key)
{
    if (!ini.contains(key))
        return std::nullopt;
    const QVariant value = ini.value(key);
    // For example, the unquoted value a,b is read as the list "a" and "b" and becomes "a,b" again.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString().trimmed();
}

// An absent key keeps the default, but a key that is present and empty replaces it with an empty
// string. readUrl() differs: it ignores empty values.
void readText(const QSettings &ini, const QString &key, QString &target)
{
    if (const auto value = text(ini, key))
        target = *value;
}

// Only absolute addresses replace the default.
void readUrl(const QSettings &ini, const QString &key, QUrl &target)
{
    const auto value = text(ini, key);
    if (!value || value->isEmpty())
        return;
    const QUrl url(*value, QUrl::StrictMode);
    if (url.isValid() && !url.isRelative())
        target = url;
}

} // namespace

DeploymentSettings DeploymentSettings::load(const QString &iniPath)
{
    DeploymentSettings settings;
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isFile())
        return settings;
    const QSettings ini(iniPath, QSettings::IniFormat);
    // QSettings sets an error status for a file it cannot access or parse; none of its values are
    // used then.
    if (ini.status() != QSettings::NoError)
        return settings;

    readText(ini, QStringLiteral("cloud/apiKey"), settings.apiKey);
    readText(ini, QStringLiteral("cloud/appId"), settings.appId);
    readText(ini, QStringLiteral("cloud/messagingSenderId"), settings.messagingSenderId);
    readText(ini, QStringLiteral("cloud/projectId"), settings.projectId);
    readText(ini, QStringLiteral("cloud/authDomain"), settings.authDomain);
    readText(ini, QStringLiteral("cloud/storageBucket"), settings.storageBucket);

    // Lower-cased, so "Server" in the file equals the "server" that useServer() sets. An empty
    // mode keeps the default.
    if (const auto mode = text(ini, QStringLiteral("backend/mode")); mode && !mode->isEmpty())
        settings.backend = mode->toLower();
    readUrl(ini, QStringLiteral("backend/serverUrl"), settings.serverUrl);
    readText(ini, QStringLiteral("backend/serverCa"), settings.serverCaFile);

    readText(ini, QStringLiteral("google/clientId"), settings.googleClientId);
    readText(ini, QStringLiteral("google/clientSecret"), settings.googleClientSecret);
    readUrl(ini, QStringLiteral("google/authorizationUrl"), settings.googleAuthorizationUrl);
    readUrl(ini, QStringLiteral("google/tokenUrl"), settings.googleTokenUrl);
    readUrl(ini, QStringLiteral("google/userInfoUrl"), settings.googleUserInfoUrl);

    readUrl(ini, QStringLiteral("thumbnails/pdf"), settings.thumbnails.pdf);
    readUrl(ini, QStringLiteral("thumbnails/doc"), settings.thumbnails.doc);
    readUrl(ini, QStringLiteral("thumbnails/xls"), settings.thumbnails.xls);
    // Files written for earlier versions name the video picture "ppt".
    readUrl(ini, QStringLiteral("thumbnails/ppt"), settings.thumbnails.video);
    // Read after the older key so that it wins when a file has both; if its value is missing or
    // unusable, the older one stands.
    readUrl(ini, QStringLiteral("thumbnails/video"), settings.thumbnails.video);
    readUrl(ini, QStringLiteral("thumbnails/other"), settings.thumbnails.other);
    return settings;
}

// The order is the explicit path, then VELMO_CONFIG, then the standard places. The first two are
// returned without checking that the file exists; load() falls back to the defaults if it does
// not.
QString DeploymentSettings::resolvePath(const QString &explicitPath)
{
    if (!explicitPath.isEmpty())
        return QDir::cleanPath(QFileInfo(explicitPath).absoluteFilePath());
    const QString fromEnvironment = qEnvironmentVariable("VELMO_CONFIG");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QFileInfo(fromEnvironment).absoluteFilePath());
    // A user file wins over a system-wide one (XDG_CONFIG_DIRS); with neither,
    // the user's location is where one would be put.
    const QString found = QStandardPaths::locate(QStandardPaths::AppConfigLocation, kFileName);
    if (!found.isEmpty())
        return found;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(kFileName);
}

// Sets the mode and the address together, replacing what the file said. Call it after load(),
// which returns a fresh object.
void DeploymentSettings::useServer(const QUrl &url)
{
    backend = QStringLiteral("server");
    serverUrl = url;
}

} // namespace velmo
