#pragma once

// The real embedded platform in a temporary directory (SQLite documents and
// accounts, local files, image cache, preferences), registered in the service locator the
// way start-up registers it, plus a screen stack for the navigator.

#include "auth/local_auth_client.h"
#include "config/preferences.h"
#include "files/image_cache.h"
#include "files/local_file_store.h"
#include "shell/navigator.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "support/desktop_services.h"
#include "support/test_support.h"

#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace velmo::test {

struct OpenedPlatform {
    std::shared_ptr<SqliteDatabase> database;
    std::shared_ptr<Platform> platform;
};

inline QCoro::Task<OpenedPlatform> openEmbeddedPlatform(QString dir, DeploymentSettings settings)
{
    OpenedPlatform opened;
    opened.database = co_await SqliteDatabase::open(dir + QStringLiteral("/velmo.sqlite"));
    auto platform = std::make_shared<Platform>();
    platform->settings = settings;
    platform->preferences = co_await Preferences::open(dir + QStringLiteral("/preferences.ini"));
    platform->store = std::make_shared<SqliteDocumentStore>(opened.database);
    platform->files = std::make_shared<LocalFileStore>(dir + QStringLiteral("/files"));
    auto images = std::make_shared<ImageCache>(dir + QStringLiteral("/images"));
    co_await images->open();
    platform->images = images;
    platform->auth = co_await LocalAuthClient::open(opened.database, settings.googleUserInfoUrl);
    opened.platform = platform;
    co_return opened;
}

// Opens the platform and registers it permanently; the navigator shows plain
// frames for the routes the sign-in decides between, so that tests can follow
// where it goes by route name.
class EmbeddedPlatformFixture {
public:
    explicit EmbeddedPlatformFixture(DeploymentSettings settings = {})
    {
        test::resetServices();
        m_opened = runTask(openEmbeddedPlatform(m_dir.path(), settings));
        ServiceLocator::instance().put<Platform>(m_opened.platform, true);
        m_stack = std::make_unique<QStackedWidget>();
        Navigator::instance().attach(m_stack.get());
        for (const QString &route : {routes::auth, routes::departments})
            Navigator::instance().registerRoute(route, [](const QVariantMap &) { return new QWidget; });
    }
    ~EmbeddedPlatformFixture()
    {
        Navigator::instance().attach(nullptr);
        test::resetServices();
        m_opened = {};
        // Let queued deletions and worker replies settle before the directory goes.
        QCoreApplication::processEvents();
    }

    Platform &platform() { return *m_opened.platform; }
    QString dir() const { return m_dir.path(); }
    QString route() const { return Navigator::instance().currentRoute(); }

private:
    QTemporaryDir m_dir;
    OpenedPlatform m_opened;
    std::unique_ptr<QStackedWidget> m_stack;
};

} // namespace velmo::test
