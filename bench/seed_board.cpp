// Fills a data directory for trying the program on a big board:
//
//   velmo_bench_seed_board --data-dir DIR [--tasks=N]
//
// One password account, signed in (mia@example.com, password "optics-bench-1"),
// with one department "Optics", one project "Big board" whose only member she is,
// and N tasks (50,000 unless given; 40 % to do, 30 % in progress, 30 % completed)
// spread over 2026 and 2027, so that the timeline shows them too. Then run
// velmo --data-dir DIR. The directory must hold no velmo.db yet.
#include "bench_figures.h"
#include "bench_support.h"
#include "task_docs.h"

#include "auth/credentials.h"
#include "auth/local_accounts.h"
#include "models/project.h"
#include "models/user.h"
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

const QString kEmail = u"mia@example.com"_s;
const QString kPassword = u"optics-bench-1"_s;

QString dateText(const QDate &d)
{
    return u"%1/%2/%3"_s.arg(d.year()).arg(d.month()).arg(d.day());
}

// Task i of count, dated within 2026 and 2027.
QVariantMap seededTask(int i, int count)
{
    const QString status = i < count * 2 / 5 ? u"todo"_s : i < count * 7 / 10 ? u"inProgress"_s : u"completed"_s;
    QVariantMap doc = bench::taskDoc(i, status);
    const QDate start = QDate(2026, 1, 1).addDays((i * 7919) % 730);
    doc.insert(u"startDate"_s, dateText(start));
    doc.insert(u"endDate"_s, dateText(start.addDays(1 + i % 30)));
    return doc;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = bench::takeTaskCount(argc, argv, 50000);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(u"--data-dir"_s);
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: %s --data-dir DIR [--tasks=N]\n", argv[0]);
        return 2;
    }
    const QString dir = args.at(at + 1);
    if (!QDir().mkpath(dir) || QFileInfo::exists(QDir(dir).filePath(u"velmo.db"_s))) {
        std::fprintf(stderr, "%s must be a directory without velmo.db\n", qPrintable(dir));
        return 2;
    }

    auto database = bench::run(SqliteDatabase::open(QDir(dir).filePath(u"velmo.db"_s)));
    auto store = std::make_shared<SqliteDocumentStore>(database);
    const std::optional<QByteArray> hash = credentials::hashPassword(kPassword.toUtf8());
    if (!hash) {
        std::fprintf(stderr, "the password could not be hashed\n");
        return 1;
    }
    const QString passwordHash = QString::fromLatin1(*hash);
    const LocalAccount account = bench::run(database->run([passwordHash](sqlite3 *db) {
        return local_accounts::createPasswordAccount(db, kEmail, passwordHash);
    }));
    const QString uid = account.uid;

    User user;
    user.name = u"Mia"_s;
    user.email = kEmail;
    user.uid = uid;
    user.profilePhoto = QString();
    user.lastOpenedProjectId = QString();
    user.lastOpenedDocumentId = QString();
    bench::run(store->replace(paths::user(uid), user.toJson()));

    const QDateTime created = QDateTime::currentDateTimeUtc();
    const QString department = bench::run(store->add(
        paths::departments(uid),
        {{u"departmentId"_s, QString()}, {u"title"_s, u"Optics"_s}, {u"iconCode"_s, qint64(57763)},
         {u"createdAt"_s, created}}));
    bench::run(store->update(paths::department(uid, department), {{u"departmentId"_s, department}}));

    Project project;
    project.projectId = QString();
    project.title = u"Big board"_s;
    project.subtitle = u"%1 tasks"_s.arg(count);
    project.category = u"Optical Design"_s;
    project.lastOpened = created;
    const QString projectId = bench::run(store->add(paths::projects(uid, department), project.toJson()));
    bench::run(store->update(paths::project(uid, department, projectId), {{u"projectId"_s, projectId}}));
    bench::run(store->replace(paths::members(uid, department, projectId).document(uid),
                              {{u"uid"_s, uid}, {u"username"_s, u"Mia"_s}}));

    const CollectionPath tasks = paths::tasks(uid, department, projectId);
    for (int i = 0; i < count; ++i) {
        const QVariantMap doc = seededTask(i, count);
        store->replace(tasks.document(doc.value(u"taskID"_s).toString()), doc);
    }
    // The store writes in order: the last write done means all are.
    bench::run(store->replace(paths::user(uid), user.toJson()));
    std::printf("%s: %s (password %s), department Optics, project \"Big board\" with %d tasks\n", qPrintable(dir),
                qPrintable(kEmail), qPrintable(kPassword), count);
    return 0;
}
