#pragma once

#include "auth/auth_client.h"
#include "config/command_line.h"
#include "config/deployment_settings.h"
#include "files/file_store.h"
#include "platform/data_directory_lock.h"
#include "store/document_store.h"

#include <QCoroTask>

#include <memory>

namespace velmo {

// The three platform objects the controllers work through. Whether they talk
// to this machine's database or to a team server, the controllers cannot tell.
struct Backend {
    std::shared_ptr<DocumentStore> store;
    std::shared_ptr<FileStore> files;
    std::shared_ptr<AuthClient> auth;
    // The embedded backend's hold on its data directory, kept while the program runs.
    std::shared_ptr<DataDirectoryLock> dataLock;
};

// The settings the backend is built from: the file's, with "--server URL" from
// the command line taking precedence.
DeploymentSettings applyCommandLine(DeploymentSettings settings, const CommandLine &commandLine);

// Builds the backend the settings choose:
//
// - "embedded" (the default): the SQLite database and the files directory
//   under locations.dataDir (both created when missing), and the accounts of
//   this machine;
// - "server": RemoteDocumentStore, RemoteFileStore and RemoteAuthClient on
//   settings.serverUrl (HTTPS verified against the system's authorities plus
//   settings.serverCaFile), the session restored from the system keychain
//   (one entry per server address and locations.dataDir).
//
// The embedded backend locks the data directory before it opens the database
// there (see DataDirectoryLock).
//
// Throws PlatformError(Invalid) for an unknown backend or a server address
// that is missing or not http(s); PlatformError(Internal) when the data
// directory or database cannot be opened.
QCoro::Task<Backend> openBackend(DeploymentSettings settings, DataLocations locations);

} // namespace velmo
