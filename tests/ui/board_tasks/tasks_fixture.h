/*
 * Sets up board tests on a real document store and file store in a temporary directory, with the
 * controllers created on top of them. The platform's store is a CountingStore, which counts writes
 * and existence checks and can hold the checks back, while the seeding and reading helpers use the
 * inner store directly and leave the counts alone. A test seeds documents, loads them, runs an
 * operation and calls settle() before it looks at stored copies, since writes may outlast the
 * operation. TasksWindowFixture adds a shown main window, built after the services and destroyed
 * before them.
 */
#pragma once

#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "files/local_file_store.h"
#include "models/task.h"
#include "services/snack_bars.h"
#include "shell/main_window.h"
#include "shell/navigator.h"
#include "shell/overlay_host.h"
#include "shell/snack_bar_presenter.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "values/paths.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QVariantMap>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFuture>
#include <QPromise>

#include <atomic>
#include <memory>
#include <vector>

namespace velmo::test {

// The real SQLite store with a count of the documents written through it, so
// that tests can tell how many writes an operation made.
class CountingStore : public DocumentStore {
public:
    explicit CountingStore(std::shared_ptr<DocumentStore> inner) : m_inner(std::move(inner)) {}

    int writes() const { return m_writes; }
    int checks() const { return m_checks; }
    // The counts run on from one operation to the next, so a test calls this just before the one
    // it measures.
    void resetCounts()
    {
        m_writes = 0;
        m_checks = 0;
    }

    QCoro::Task<Document> read(DocumentPath path) override { return m_inner->read(std::move(path)); }
    QCoro::Task<bool> exists(DocumentPath path) override
    {
        // Counted on entry, so a check still held at the gate already shows in checks().
        ++m_checks;
        if (m_checkGate) {
            // The coroutine keeps its own future, because releaseChecks() moves the promise out of
            // m_checkGate while this check may be suspended. Nothing after the wait reads the gate
            // again.
            QFuture<void> gate = m_checkGate->future();
            co_await gate;
        }
        co_return co_await m_inner->exists(std::move(path));
    }
    // Existence checks started from now on wait until releaseChecks().
    void holdChecks()
    {
        m_checkGate = std::make_unique<QPromise<void>>();
        m_checkGate->start();
    }
    void releaseChecks()
    {
        // Finishing the gate lets the waiting checks go on; it lives as long as the store.
        m_checkGate->finish();
        // Moving the gate away leaves m_checkGate null, so later checks pass straight through. The
        // pointer is used unchecked, so each call needs a holdChecks() before it.
        m_openedGates.push_back(std::move(m_checkGate));
    }
    QCoro::Task<> replace(DocumentPath path, QVariantMap data) override
    {
        // The count goes up when the write is requested, not when it finishes, so a write that
        // fails later counts too. The other four writing methods do the same.
        ++m_writes;
        return m_inner->replace(std::move(path), std::move(data));
    }
    QCoro::Task<> update(DocumentPath path, QVariantMap data) override
    {
        ++m_writes;
        return m_inner->update(std::move(path), std::move(data));
    }
    QCoro::Task<> merge(DocumentPath path, QVariantMap data) override
    {
        ++m_writes;
        return m_inner->merge(std::move(path), std::move(data));
    }
    QCoro::Task<> remove(DocumentPath path) override
    {
        ++m_writes;
        return m_inner->remove(std::move(path));
    }
    QCoro::Task<QString> add(CollectionPath collection, QVariantMap data) override
    {
        ++m_writes;
        return m_inner->add(std::move(collection), std::move(data));
    }
    QString newId(const CollectionPath &collection) override { return m_inner->newId(collection); }
    QCoro::Task<DocumentList> list(CollectionPath collection) override { return m_inner->list(std::move(collection)); }
    QCoro::Task<DocumentList> query(CollectionPath collection, QString key, SortOrder order) override
    {
        return m_inner->query(std::move(collection), std::move(key), order);
    }
    QCoro::Task<LocatedDocumentList> listUserProjects(QString uid) override
    {
        return m_inner->listUserProjects(std::move(uid));
    }

private:
    std::shared_ptr<DocumentStore> m_inner;
    int m_writes = 0;
    int m_checks = 0;
    // Set from holdChecks() to releaseChecks() and null otherwise; exists() waits only if it finds
    // it set.
    std::unique_ptr<QPromise<void>> m_checkGate;
    std::vector<std::unique_ptr<QPromise<void>>> m_openedGates;
};

// A real store and a real file store in temporary directories, registered as
// the platform, and an open project "proj" of department "dep" whose only
// member is the signed-in user "me" (Mia). addSecondMember() writes the member
// entry of a second local account, "you" (Yuri), into the copies directly.
class TasksFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::resetServices();
        // Wraps the harness's store instead of replacing it, so the helpers and the controllers
        // see each other's documents.
        counting = std::make_shared<CountingStore>(harness.store);
        files = std::make_shared<LocalFileStore>(harness.dir.filePath(QStringLiteral("files")), 4096);
        auto p = std::make_shared<Platform>();
        p->store = counting;
        p->files = files;
        // The platform goes in before the controllers are made, so that they can find the counting
        // store from their first call.
        ServiceLocator::instance().put(p, true);
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        controller = ServiceLocator::instance().findOrCreate<ProjectController>();
        controller->pointAt(department, project, me);
        profile->showUser(User::fromMap({{QStringLiteral("name"), QStringLiteral("Mia")},
                                         {QStringLiteral("uid"), me}}));
        // The member document must be stored before getProjectMembers() reads the list, or the
        // controller would know no member whose copy it should write.
        writeMember(me, me, QStringLiteral("Mia"));
        runTask(controller->getProjectMembers());
    }
    void TearDown() override
    {
        // Writes still running need the store, so they have to end before the services are reset.
        settle();
        test::resetServices();
    }

    static QVariantMap member(const QString &uid, const QString &name)
    {
        return {{QStringLiteral("uid"), uid}, {QStringLiteral("username"), name}};
    }
    void writeMember(const QString &copyOf, const QString &uid, const QString &name)
    {
        runTask(harness.store->replace(paths::members(copyOf, department, project).document(uid), member(uid, name)));
    }
    // Both accounts hold the project's member list with both of them.
    void addSecondMember()
    {
        writeMember(me, you, QStringLiteral("Yuri"));
        writeMember(you, me, QStringLiteral("Mia"));
        writeMember(you, you, QStringLiteral("Yuri"));
        // The list read in SetUp() holds only "me"; without a second read the operations would not
        // reach the copy of "you".
        runTask(controller->getProjectMembers());
    }

    // A stored task with the thirteen keys, in the copies of the given accounts.
    static QVariantMap taskDoc(const QString &id, const QString &title, const QString &status, qint64 needsFiles = 2)
    {
        Task t;
        t.taskTitle = title;
        t.phase = QStringLiteral("Optical Design");
        t.isDeliverableNeededForCompletion = needsFiles;
        t.taskDescription = title + QStringLiteral(" description");
        t.taskID = id;
        t.deliverables = {TaskFile{QStringLiteral("file:///d/a.pdf"), QStringLiteral("a.pdf")}};
        t.requiredDeliverables = std::nullopt;
        t.pilot = QStringLiteral("Mia");
        t.copilot = QStringLiteral("Yuri");
        t.startDate = QStringLiteral("2030/1/2");
        t.endDate = QStringLiteral("2030/2/3");
        t.priorityLevel = 2;
        // The status text as given, also one the program does not know.
        QVariantMap doc = t.toJson();
        doc.insert(QStringLiteral("status"), status);
        return doc;
    }
    void seedTask(const QString &copyOf, const QVariantMap &doc)
    {
        // The document id comes from the map's own taskID, so seeding the same id again overwrites
        // the earlier document.
        runTask(harness.store->replace(paths::tasks(copyOf, department, project)
                                           .document(doc.value(QStringLiteral("taskID")).toString()),
                                       doc));
    }
    Document storedTask(const QString &copyOf, const QString &id)
    {
        return runTask(harness.store->read(paths::tasks(copyOf, department, project).document(id)));
    }
    int storedTaskCount(const QString &copyOf)
    {
        return int(runTask(harness.store->list(paths::tasks(copyOf, department, project))).size());
    }
    void load() { runTask(controller->getProjectTasks()); }
    // Waits until the running operation has started its writes and every write has finished.
    void settle()
    {
        // The controller is null if SetUp() stopped before creating it. Both conditions are
        // needed: the flag covers the time before the writes start, the counter those still going
        // after the flag drops.
        if (controller) {
            EXPECT_TRUE(waitUntil(
                [this] { return !controller->taskSaving()() && controller->pendingTaskWrites() == 0; }, 10000));
        }
    }

    static QStringList ids(const RxList<Task> &list)
    {
        QStringList out;
        for (const Task &t : list)
            out.append(t.taskID);
        return out;
    }
    // The keys whose values differ, for failure messages.
    static std::string differingKeys(const QVariantMap &a, const QVariantMap &b)
    {
        // For {x: 1} and {x: 2, y: 3} the result is "x=1|2, y=|3". The contains() test also
        // reports a key that one map holds with an invalid value and the other lacks, since
        // value() gives the same for both.
        QStringList keys;
        QStringList all = a.keys() + b.keys();
        all.removeDuplicates();
        for (const QString &k : all) {
            if (a.value(k) != b.value(k) || a.contains(k) != b.contains(k))
                keys.append(k + QStringLiteral("=") + a.value(k).toString() + QStringLiteral("|")
                            + b.value(k).toString());
        }
        return keys.join(QStringLiteral(", ")).toStdString();
    }
    SnackBarPresenter::Shown lastSnack() const { return test::snackBars().last(); }
    // An empty success message takes the place of the last one, so a failure seen afterwards must
    // come from a later call.
    void clearSnack() { test::snackBars().showSuccess(QString()); }

    const QString me = QStringLiteral("me");
    const QString you = QStringLiteral("you");
    const QString department = QStringLiteral("dep");
    const QString project = QStringLiteral("proj");
    // Declared before the objects that use its store and directory, so it is destroyed after them.
    StoreHarness harness;
    std::shared_ptr<CountingStore> counting;
    std::shared_ptr<LocalFileStore> files;
    std::shared_ptr<ProfileController> profile;
    std::shared_ptr<ProjectController> controller;
};

// The fixture above with the program's window shown, so that dialogs open
// over it and screens can be pushed.
class TasksWindowFixture : public TasksFixture {
protected:
    void SetUp() override
    {
        TasksFixture::SetUp();
        window = std::make_unique<MainWindow>();
        window->setMinimumSize(QSize(400, 300));
        window->resize(1600, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Deleting the window can leave objects waiting for deleteLater(); flush() removes them
        // while the services still exist.
        window.reset();
        flush();
        TasksFixture::TearDown();
    }
    void resizeWindow(int width, int height)
    {
        // A widget is not resized below its minimum, so the 400x300 set in SetUp() has to come
        // down first; otherwise a width of 300 would end up as 400.
        window->setMinimumSize(QSize(200, 200));
        window->resize(width, height);
        flush();
    }
    static void flush()
    {
        // processEvents() alone does not carry out deferred deletions when no event loop is
        // running, so they are sent explicitly first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // A local file with these contents.
    QString localFile(const QString &relativePath, const QByteArray &contents)
    {
        const QString path = harness.dir.filePath(QStringLiteral("picked/") + relativePath);
        // The relative path may contain folders: "a/b.pdf" needs "picked/a" to exist before the
        // file can be opened for writing.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        // The file is closed as f leaves scope, so the contents are written out before the caller
        // opens the path.
        return path;
    }
    template<typename T>
    T *topDialog() const
    {
        // Null when no dialog is open and also when the top one is not a T, so a test can assert
        // the dialog's type with it.
        return qobject_cast<T *>(OverlayHost::instance().topDialog());
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace velmo::test
