#pragma once

#include "auth/auth_client.h"
#include "config/deployment_settings.h"
#include "config/preferences.h"
#include "files/file_store.h"
#include "files/image_cache.h"
#include "platform/data_directory_lock.h"
#include "store/document_store.h"

#include <memory>

namespace velmo {

// The platform services opened at start-up, registered permanently in the
// service locator. Controllers reach the store, files and accounts only here.
struct Platform {
    DeploymentSettings settings;
    DataLocations locations;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<DocumentStore> store;
    std::shared_ptr<FileStore> files;
    std::shared_ptr<ImageCache> images;
    std::shared_ptr<AuthClient> auth;
    // Held while the program runs on this machine's data directory.
    std::shared_ptr<DataDirectoryLock> dataLock;
};

// The registered platform; throws PlatformError(Internal) when start-up has not registered one.
Platform &platform();

} // namespace velmo
