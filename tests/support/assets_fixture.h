/*
 * Sets up an AssetsController over a temporary store and lets tests compare what it lists with
 * what each member's copy holds. The platform is registered before the ProjectController is
 * created, and the project is pointed at before its members are seeded, so each step finds what
 * the earlier ones put in place. seed() writes to the store directly and not through the
 * controller; load() then fetches the assets into it.
 */
#pragma once

// An open project with three members (three local accounts, each holding a
// copy) on the real SQLite store and the real file store, with the assets
// controller loaded from the owner's copy.

#include "controllers/assets_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "files/local_file_store.h"
#include "models/asset.h"
#include "shell/snack_bar_presenter.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/project_seed.h"
#include "values/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace velmo::test {

class AssetsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetServices();
        files = std::make_shared<LocalFileStore>(harness.dir.filePath(QStringLiteral("files")), 4096);
        auto p = std::make_shared<Platform>();
        p->store = harness.store;
        p->files = files;
        p->locations.dataDir = harness.dir.path();
        ServiceLocator::instance().put(p, true);
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(department, project, me);
        QList<QVariantMap> members;
        // The uid serves as the username too, so the seeded members need no separate names.
        for (const QString &uid : uids)
            members.append({{QStringLiteral("uid"), uid}, {QStringLiteral("username"), uid}});
        seedMembers(*projects, *harness.store, members);
        assets = ServiceLocator::instance().put(std::make_shared<AssetsController>(projects));
    }
    void TearDown() override
    {
        // Started writes must end while the platform and the store still exist, so this comes
        // before the reset.
        settle();
        ServiceLocator::instance().reset();
    }

    // Every started write has finished.
    void settle()
    {
        // Empty when the set-up stopped before creating the controller; there is nothing to wait
        // for then.
        if (assets) {
            EXPECT_TRUE(waitUntil([this] { return assets->pendingWrites() == 0; }, 10000));
        }
    }
    void load() { runTask(assets->getProjectAssets()); }

    CollectionPath copyOf(const QString &uid) const { return paths::assets(uid, department, project); }
    // An asset document as another client might have stored it, in every copy.
    void seed(const QString &id, const QString &category, const QString &created,
              const QString &type = QStringLiteral("linkAssetType"), const QString &name = {})
    {
        Asset a;
        a.path = QStringLiteral("https://example.com/") + id;
        // Without a name the id is shown instead, so an asset seeded as a1 is also called a1.
        a.pathName = name.isEmpty() ? id : name;
        a.created = created;
        a.type = type;
        a.assetID = id;
        a.assetCategory = category;
        for (const QString &uid : uids)
            runTask(harness.store->replace(copyOf(uid).document(id), a.toJson()));
    }
    Document stored(const QString &uid, const QString &id) { return runTask(harness.store->read(copyOf(uid).document(id))); }
    DocumentList storedAll(const QString &uid) { return runTask(harness.store->list(copyOf(uid))); }

    QStringList listedIds() const
    {
        // Keeps the controller's order, and an asset without an id adds an empty text, so the
        // length still equals the number of assets listed.
        QStringList ids;
        for (const Asset &a : assets->assets())
            ids.append(a.assetID.value_or(QString()));
        return ids;
    }
    QString localFile(const QString &relativePath, const QByteArray &contents)
    {
        const QString path = harness.dir.filePath(QStringLiteral("picked/") + relativePath);
        // relativePath may contain folders, which are created first because opening a file for
        // writing does not create them. The file is closed, and so fully written, when f goes out
        // of scope.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return path;
    }
    int storedUploads() const
    {
        int n = 0;
        // Counts files in subfolders as well, and gives 0 when the folder does not exist yet.
        QDirIterator it(files->root() + QStringLiteral("/assetFiles"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
    // The message of the latest snack bar, whether or not it reports an error.
    QString lastError() const { return snackBars().last().message; }

    const QString me = QStringLiteral("me");
    const QString you = QStringLiteral("you");
    const QString zoe = QStringLiteral("zoe");
    // Built from the three names above, so it must stay declared after them. The controllers come
    // last and are therefore destroyed before the file store and the harness.
    const QStringList uids{me, you, zoe};
    const QString department = QStringLiteral("dep");
    const QString project = QStringLiteral("proj");
    StoreHarness harness;
    std::shared_ptr<LocalFileStore> files;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<AssetsController> assets;
};

} // namespace velmo::test
