/*
 * Checks that document writes reported by a separate writer process are still in its database file
 * after that process is ended with SIGKILL. The test gathers the writer's standard output until
 * enough adds are reported, kills it, drains the pipe and parses the complete lines. It then opens
 * the same file through its own store and looks up each reported document and the latest wave.
 */
#include "store_test_fixture.h"

#include "values/paths.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

using namespace velmo;

namespace {

struct Acknowledged {
    QList<QPair<QString, qint64>> adds;
    // Stays -1 when no wave line arrived, so the final >= check then accepts a stored wave of 0.
    qint64 lastWave = -1;
};

// Only complete lines count: a line cut by the kill was never acknowledged.
Acknowledged parse(const QByteArray &out)
{
    Acknowledged acked;
    QList<QByteArray> lines = out.split('\n');
    // split() returns at least one element even for empty output, so there is something to remove
    // here.
    lines.removeLast(); // the part after the last newline (empty or cut short)
    for (const QByteArray &line : std::as_const(lines)) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "add")
            acked.adds.append({QString::fromUtf8(parts[1]), parts[2].toLongLong()});
        else if (parts.size() == 2 && parts[0] == "wave")
            acked.lastWave = std::max(acked.lastWave, parts[1].toLongLong());
        else
            ADD_FAILURE() << "unexpected line from the writer: " << line.toStdString();
    }
    return acked;
}

} // namespace

class StoreDurability : public ::testing::TestWithParam<int> {};

TEST_P(StoreDurability, EveryAcknowledgedWriteSurvivesAKill)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmo.db"));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.start(QStringLiteral(VELMO_STORE_WRITER), {path});
    ASSERT_TRUE(writer.waitForStarted(10000)) << writer.errorString().toStdString();

    const int killAfter = GetParam();
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (out.count("add ") < killAfter && clock.elapsed() < 60000 && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(100);
        out += writer.readAllStandardOutput();
    }
    // The kill has to land while the writer is still working; if it has already exited, its error
    // output explains why.
    ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    // Lines still in the pipe at the moment of the kill were acknowledged too, so they are read
    // before parsing.
    out += writer.readAllStandardOutput();
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    const Acknowledged acked = parse(out);
    ASSERT_GE(acked.adds.size(), killAfter);

    auto database = test::runTask(SqliteDatabase::open(path));
    SqliteDocumentStore store(database);
    const DocumentList all = test::runTask(store.list(paths::users()));
    QHash<QString, qint64> stored;
    for (const Document &doc : all)
        stored.insert(doc.id, doc.value(QStringLiteral("n")).toLongLong());
    // The check runs one way only: a stored document without a matching line is fine, because the
    // kill can fall between a commit and its report.
    for (const auto &[id, n] : acked.adds) {
        ASSERT_TRUE(stored.contains(id)) << "acknowledged document " << n << " (" << id.toStdString() << ") is lost";
        EXPECT_EQ(stored.value(id), n);
    }
    const Document progress = test::runTask(store.read(paths::user(QStringLiteral("progress"))));
    ASSERT_TRUE(progress.exists);
    // The stored wave may be ahead of the last reported one for the same reason, but never behind
    // it.
    EXPECT_GE(progress.value(QStringLiteral("wave")).toLongLong(), acked.lastWave);
}

// Killed at different points of the burst: early, after the first WAL
// checkpoint (1000 pages) has likely run, and well past it.
INSTANTIATE_TEST_SUITE_P(Store, StoreDurability, ::testing::Values(50, 3000, 8000));
