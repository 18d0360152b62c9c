#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace velmo {
class ApiClient;
class RemoteAuthClient;
class RemoteDocumentStore;
class RemoteFileStore;
class SessionVault;
} // namespace velmo

namespace velmo::test {

// The PostgreSQL cluster the tests may use (a libpq connection string from
// VELMO_TEST_PG); empty when none was given.
QString testPostgres();

// Skips the test, saying why, when no cluster was given. CI always gives one.
#define VELMO_REQUIRE_POSTGRES()                                                                                   \
    do {                                                                                                           \
        if (::velmo::test::testPostgres().isEmpty())                                                               \
            GTEST_SKIP() << "VELMO_TEST_PG is not set: no PostgreSQL cluster to run the team server on "          \
                            "(.ci/run starts one; locally: scripts/pg-test-cluster.sh start DIR)";                 \
    } while (false)

// A fresh, empty database on the test cluster, dropped again at the end.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString name() const { return m_name; }
    QString connectionString() const;
    // Runs SQL (no parameters) in the database; fails the test on an error.
    void exec(const QString &sql) const;
    // The first column of the first row, which must be text (cast with ::text),
    // or an empty string.
    QString value(const QString &sql) const;

private:
    QString m_name;
};

// One velmo-server process on a free loopback port over a database. Waits,
// in the constructor, until the server says it is listening.
class ServerProcess {
public:
    // extraSettings: INI lines added to the generated settings file; port 0: any free one
    // (a port given starts a server where a stopped one was).
    explicit ServerProcess(const TestDatabase &database, const QString &extraSettings = {}, int port = 0);
    ~ServerProcess();

    QUrl url() const { return m_url; }
    bool isListening() const { return m_url.isValid(); }
    // SIGKILL, and waits until the process is gone.
    void kill();
    QByteArray output() const { return m_output; }
    // The process id (a benchmark reads its memory and CPU time in /proc).
    qint64 pid() const { return m_process.processId(); }

private:
    QString m_configPath;
    QProcess m_process;
    QUrl m_url;
    QByteArray m_output;
};

// A desktop's remote backend signed in to a server.
struct RemoteDesktop {
    explicit RemoteDesktop(const QUrl &serverUrl);
    ~RemoteDesktop();

    std::shared_ptr<ApiClient> api;
    std::shared_ptr<SessionVault> vault;
    std::shared_ptr<RemoteDocumentStore> store;
    std::shared_ptr<RemoteFileStore> files;
    std::shared_ptr<RemoteAuthClient> auth;
};

// Puts a password account with this uid into the database (the server makes
// random uids; fixed ones let tests name paths in advance). Password "secret1".
void seedAccount(const TestDatabase &database, const QString &uid, const QString &email);
inline const QString kSeededPassword = QStringLiteral("secret1");

// One server and one desktop signed in as "u1" for the whole test program, on
// a database of its own; every test starts with no documents.
struct SharedServerBackend {
    static SharedServerBackend &instance();
    // Removes every document (accounts stay).
    void clearDocuments();

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<RemoteDesktop> desktop;
};

} // namespace velmo::test
