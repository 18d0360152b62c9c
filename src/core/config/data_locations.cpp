/*
 * Works out where the program keeps its data and cache, and derives the database, files and image
 * paths from those two directories.
 */
#include "config/deployment_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmo {

QString DataLocations::databasePath() const
{
    return QDir(dataDir).filePath(QStringLiteral("velmo.db"));
}

QString DataLocations::filesDir() const
{
    return QDir(dataDir).filePath(QStringLiteral("files"));
}

QString DataLocations::imageCacheDir() const
{
    return QDir(cacheDir).filePath(QStringLiteral("images"));
}

DataLocations DataLocations::resolve(const QString &explicitDataDir)
{
    QString dir = explicitDataDir;
    // An empty variable counts as unset and falls through to the platform's default.
    if (dir.isEmpty())
        dir = qEnvironmentVariable("VELMO_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    DataLocations locations;
    // A relative path is resolved against the working directory now, so a later change of
    // directory does not move the data.
    locations.dataDir = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    locations.cacheDir = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    return locations;
}

} // namespace velmo
