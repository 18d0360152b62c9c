// A child process for the store's durability test: opens the database given as
// the first argument and adds documents in waves until it is killed, printing a
// line for every write once the store has acknowledged it:
//   "add <id> <n>"   document n was added under <id>
//   "wave <w>"       the progress document was merged with {"wave": w}
#include "store/sqlite_database.h"
#include "store/sqlite_document_store.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace velmo;

namespace {

constexpr int kWaveSize = 16;
constexpr qint64 kMaxWaves = 200000; // ends by itself if nobody kills it

void acknowledge(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QCoro::Task<> addOne(std::shared_ptr<DocumentStore> store, qint64 n)
{
    const QVariantMap data{{QStringLiteral("n"), n}, {QStringLiteral("payload"), QString(200, QLatin1Char('x'))}};
    const QString id = co_await store->add(paths::users(), data);
    acknowledge("add " + id.toUtf8() + ' ' + QByteArray::number(n) + '\n');
}

QCoro::Task<> markWave(std::shared_ptr<DocumentStore> store, qint64 wave)
{
    const DocumentPath progress = paths::user(QStringLiteral("progress"));
    const QVariantMap data{{QStringLiteral("wave"), wave}};
    co_await store->merge(progress, data);
    acknowledge("wave " + QByteArray::number(wave) + '\n');
}

QCoro::Task<> writeUntilKilled(QString path)
{
    try {
        const std::shared_ptr<SqliteDatabase> database = co_await SqliteDatabase::open(path);
        const auto store = std::make_shared<SqliteDocumentStore>(database);
        for (qint64 wave = 0; wave < kMaxWaves; ++wave) {
            std::vector<QCoro::Task<>> running;
            for (int k = 0; k < kWaveSize; ++k)
                running.push_back(addOne(store, wave * kWaveSize + k));
            running.push_back(markWave(store, wave));
            for (auto &task : running)
                co_await task;
        }
    } catch (const PlatformError &e) {
        std::fprintf(stderr, "store writer: %s\n", e.what());
        QCoreApplication::exit(1);
        co_return;
    }
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &app, [&running, path] { running.emplace(writeUntilKilled(path)); });
    return app.exec();
}
