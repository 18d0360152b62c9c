/*
 * Turns deployment settings into a ready set of store, files and auth objects, either on a local
 * SQLite database or on a server. The objects of one backend share their connection: the embedded
 * store and auth client use one database, the remote three one ApiClient. Each is built inside a
 * coroutine and handed out only once its auth client has opened, so a caller gets a complete
 * Backend or an exception.
 */
#include "platform/backend.h"

#include "auth/local_auth_client.h"
#include "auth/remote_auth_client.h"
#include "auth/session_vault.h"
#include "files/local_file_store.h"
#include "files/private_files.h"
#include "files/remote_file_store.h"
#include "net/api_client.h"
#include "store/remote_document_store.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/platform_error.h"

#include <QDir>

namespace velmo {

namespace {

// The data directory and its files directory are the user's alone.
void ensureDirectory(const QString &path)
{
    if (!ensurePrivateDirectory(path))
        throw PlatformError(PlatformError::Kind::Internal, QStringLiteral("Cannot create the directory %1").arg(path));
}

QCoro::Task<Backend> openEmbedded(DeploymentSettings settings, DataLocations locations)
{
    // The order matters: the lock file lies in this directory, so the directory must exist first,
    // and the lock must be held before the database is opened. If a later step throws, the local
    // lock pointer releases it again.
    ensureDirectory(locations.dataDir);
    std::shared_ptr<DataDirectoryLock> lock = DataDirectoryLock::acquire(locations.dataDir);
    std::shared_ptr<SqliteDatabase> database = co_await SqliteDatabase::open(locations.databasePath());
    ensureDirectory(locations.filesDir());
    Backend backend;
    backend.dataLock = std::move(lock);
    backend.store = std::make_shared<SqliteDocumentStore>(database);
    backend.files = std::make_shared<LocalFileStore>(locations.filesDir());
    backend.auth = co_await LocalAuthClient::open(database, settings.googleUserInfoUrl);
    co_return backend;
}

// The keychain entry of a session: one per server address and data directory,
// so that two profiles on one machine (--data-dir) keep their own sign-ins.
QString sessionKey(const DeploymentSettings &settings, const DataLocations &locations)
{
    // Addresses ending in /team/ and /team give the same key, and user info never becomes part of
    // it.
    const QString server = settings.serverUrl.toString(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
    if (locations.dataDir.isEmpty())
        return server;
    // The path is made absolute and cleaned, so /data/a/../b and /data/b name one entry. Changing
    // this format would leave sessions saved under the old key unfound.
    return QStringLiteral("%1 (%2)").arg(server, QDir::cleanPath(QDir(locations.dataDir).absolutePath()));
}

// Leaves dataLock null, since no local database is opened here.
QCoro::Task<Backend> openServer(DeploymentSettings settings, DataLocations locations)
{
    if (settings.serverUrl.isEmpty())
        throw PlatformError(PlatformError::Kind::Invalid,
                            QStringLiteral("The server backend needs serverUrl in the [backend] section of the "
                                           "settings, or --server URL"));
    auto api = std::make_shared<ApiClient>(settings.serverUrl, settings.serverCaFile);
    auto vault = std::make_shared<SessionVault>(sessionKey(settings, locations));
    Backend backend;
    backend.store = std::make_shared<RemoteDocumentStore>(api);
    backend.files = std::make_shared<RemoteFileStore>(api);
    backend.auth = co_await RemoteAuthClient::open(api, vault);
    co_return backend;
}

} // namespace

DeploymentSettings applyCommandLine(DeploymentSettings settings, const CommandLine &commandLine)
{
    // StrictMode refuses malformed text where the default mode would try to repair it. An empty
    // option leaves the settings as they were.
    if (!commandLine.serverUrl.isEmpty())
        settings.useServer(QUrl(commandLine.serverUrl, QUrl::StrictMode));
    return settings;
}

QCoro::Task<Backend> openBackend(DeploymentSettings settings, DataLocations locations)
{
    if (settings.usesServer())
        co_return co_await openServer(settings, locations);
    // Reached only when usesServer() is false, so any other name than "embedded" is refused here
    // before a directory is touched. The message quotes at most 64 characters of it.
    if (settings.backend != QLatin1String("embedded"))
        throw PlatformError(PlatformError::Kind::Invalid,
                            QStringLiteral("Unknown backend \"%1\": use mode=embedded or mode=server in the [backend] "
                                           "section of the settings")
                                .arg(settings.backend.left(64)));
    co_return co_await openEmbedded(settings, locations);
}

} // namespace velmo
