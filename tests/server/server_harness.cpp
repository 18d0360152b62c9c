/*
 * Gives server tests a real backend: a throwaway PostgreSQL database, a server process running
 * over it, and desktop clients that talk to that process over HTTP. The parts build on each other,
 * so a database is made first, then the server, then the seeded accounts, then the desktops that
 * sign in; teardown runs the other way round. The database helper keeps nothing but its name and
 * opens a new connection for each call. Problems with creating files, starting the server or
 * dropping the database are reported as test failures rather than thrown.
 */
#include "server_harness.h"

#include "auth/credentials.h"
#include "auth/remote_auth_client.h"
#include "auth/session_vault.h"
#include "files/remote_file_store.h"
#include "net/api_client.h"
#include "pg_connection.h"
#include "store/remote_document_store.h"
#include "support/test_support.h"
#include "values/ids.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

namespace velmo::test {

namespace {

std::string adminConnection()
{
    return testPostgres().toStdString();
}

// libpq's quoting for a value inside a connection string.
QString quoted(const QString &value)
{
    QString out = value;
    // Backslashes are doubled first; in the other order the ones added before quotes would be
    // doubled too. For example, a'b becomes 'a\'b'.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

QString testPostgres()
{
    return qEnvironmentVariable("VELMO_TEST_PG");
}

// The name is lower case because CREATE DATABASE folds an unquoted name, while the dbname in
// connectionString() is taken exactly as written. A capital letter would make the two differ.
TestDatabase::TestDatabase() : m_name(QStringLiteral("velmo_test_") + generateId().toLower())
{
    server::PgConnection admin(adminConnection());
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(m_name).toUtf8().constData());
}

TestDatabase::~TestDatabase()
{
    try {
        server::PgConnection admin(adminConnection());
        // FORCE ends connections that are still open to the database; without it one forgotten
        // client would make the drop fail.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name).toUtf8().constData());
    } catch (const std::exception &error) {
        // An exception must not leave a destructor, so a failed drop is recorded as a test failure
        // instead.
        ADD_FAILURE() << "cannot drop the test database: " << error.what();
    }
}

QString TestDatabase::connectionString() const
{
    // The cluster's string has to be in libpq's keyword=value form for this to work. A later
    // dbname replaces an earlier one, so the base string may name a database of its own.
    return testPostgres() + QStringLiteral(" dbname=") + quoted(m_name);
}

void TestDatabase::exec(const QString &sql) const
{
    server::PgConnection db(connectionString().toStdString());
    db.execScript(sql.toUtf8().constData());
}

QString TestDatabase::value(const QString &sql) const
{
    server::PgConnection db(connectionString().toStdString());
    const server::PgResult rows = db.exec(sql.toUtf8().constData());
    return rows.rows() > 0 ? rows.text(0, 0) : QString();
}

ServerProcess::ServerProcess(const TestDatabase &database, const QString &extraSettings, int port)
{
    // One directory serves all server processes and goes away at program exit. The fresh id in the
    // file name keeps two servers over the same database apart.
    static QTemporaryDir configs;
    m_configPath = configs.filePath(database.name() + QLatin1Char('-') + generateId() + QStringLiteral(".conf"));
    {
        // The inner scope matters: leaving it flushes the stream and closes the file before the
        // server is started and reads it.
        QFile file(m_configPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        out << "[server]\nlisten = 127.0.0.1\nport = " << port << "\nthreads = 8\n"
            << "[database]\nconnection = \"" << database.connectionString() << "\"\npoolSize = 4\n"
            << extraSettings << "\n";
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // The server's log goes to a file: a pipe nobody reads would fill up and stop it.
    m_process.setStandardErrorFile(m_configPath + QStringLiteral(".log"));
    // VELMO_SERVER_BINARY in the environment runs another build of the server
    // (one under AddressSanitizer, say) through the same tests.
    const QString binary = qEnvironmentVariable("VELMO_SERVER_BINARY", QStringLiteral(VELMO_SERVER_BINARY));
    m_process.start(binary, {QStringLiteral("--config"), m_configPath});
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "velmo-server did not start";
        return;
    }
    static const QRegularExpression listening(QStringLiteral("listening on ([0-9.]+):([0-9]+)\n"));
    // The server prints one line once it listens; wait for that line (or its end).
    while (true) {
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_output));
        if (match.hasMatch()) {
            m_url = QUrl(QStringLiteral("http://%1:%2").arg(match.captured(1), match.captured(2)));
            return;
        }
        // The 30 seconds count from the last output, not from the start. On failure the log is
        // added to m_output, and m_url stays invalid, so isListening() returns false.
        if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(30000)) {
            QFile log(m_configPath + QStringLiteral(".log"));
            if (log.open(QIODevice::ReadOnly))
                m_output += log.readAll();
            ADD_FAILURE() << "velmo-server did not start listening: " << m_output.toStdString();
            return;
        }
        m_output += m_process.readAllStandardOutput();
    }
}

ServerProcess::~ServerProcess()
{
    // A polite stop comes first and SIGKILL only after ten seconds. The files are removed once the
    // process has been dealt with.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            kill();
    }
    QFile::remove(m_configPath);
    QFile::remove(m_configPath + QStringLiteral(".log"));
}

void ServerProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
    // An empty URL makes isListening() false from here on.
    m_url = QUrl();
}

// Members are initialised in declaration order, so api and vault exist before the objects that use
// them. Opening the auth client is run to its end here, but signing in is left to the caller.
RemoteDesktop::RemoteDesktop(const QUrl &serverUrl)
    : api(std::make_shared<ApiClient>(serverUrl)),
      vault(std::make_shared<SessionVault>(QStringLiteral("test ") + generateId())),
      store(std::make_shared<RemoteDocumentStore>(api)), files(std::make_shared<RemoteFileStore>(api)),
      auth(runTask(RemoteAuthClient::open(api, vault)))
{
}

RemoteDesktop::~RemoteDesktop() = default;

void seedAccount(const TestDatabase &database, const QString &uid, const QString &email)
{
    // Every seeded account has the same password, so it is hashed once for the whole program.
    static const QByteArray hash = *credentials::hashPassword(kSeededPassword.toUtf8());
    database.exec(QStringLiteral("INSERT INTO accounts (uid, email, email_key, password_hash, provider) "
                                 "VALUES ('%1', '%2', '%3', '%4', 'password')")
                      .arg(uid, email, credentials::emailKey(email), QString::fromLatin1(hash)));
}

namespace {
// Ends the shared backend after the last test, while the application still runs.
class SharedServerTeardown : public ::testing::Environment {
public:
    explicit SharedServerTeardown(SharedServerBackend *backend) : m_backend(backend) {}
    void TearDown() override
    {
        // Clients go before the server they talk to, and the server before the database it is
        // connected to.
        m_backend->desktop.reset();
        m_backend->server.reset();
        m_backend->database.reset();
    }

private:
    SharedServerBackend *m_backend;
};
} // namespace

SharedServerBackend &SharedServerBackend::instance()
{
    // Built on the first call and never deleted; the teardown environment empties its three
    // members instead.
    static SharedServerBackend *shared = [] {
        auto *backend = new SharedServerBackend;
        backend->database = std::make_unique<TestDatabase>();
        backend->server = std::make_unique<ServerProcess>(*backend->database);
        // The account can only be added after the server has started, as nothing here creates the
        // accounts table.
        seedAccount(*backend->database, QStringLiteral("u1"), QStringLiteral("u1@example.com"));
        backend->desktop = std::make_unique<RemoteDesktop>(backend->server->url());
        runTask(backend->desktop->auth->signInWithEmail(QStringLiteral("u1@example.com"), kSeededPassword));
        ::testing::AddGlobalTestEnvironment(new SharedServerTeardown(backend));
        return backend;
    }();
    return *shared;
}

void SharedServerBackend::clearDocuments()
{
    // Sessions are left alone too, so the shared desktop stays signed in between tests.
    database->exec(QStringLiteral("TRUNCATE documents"));
}

} // namespace velmo::test
