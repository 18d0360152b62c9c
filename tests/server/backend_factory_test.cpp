/*
 * Opens a backend from deployment settings and checks which kind of store comes back, or that bad
 * settings raise an error. The accepted cases look at the concrete store type, and the server case
 * also writes and reads a document through it. Each test keeps its data under its own temporary
 * directory.
 */
#include "server_harness.h"

#include "platform/backend.h"
#include "store/remote_document_store.h"
#include "store/sqlite_document_store.h"
#include "support/test_support.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <QTemporaryDir>

using namespace velmo;

namespace {

// The directory must outlive the backend opened on these locations, so the tests declare it first
// and it is destroyed last.
DataLocations locationsIn(const QTemporaryDir &dir)
{
    return DataLocations::resolve(dir.filePath(QStringLiteral("data")));
}

TEST(BackendFactory, EmbeddedIsTheDefault)
{
    QTemporaryDir dir;
    const Backend backend = test::runTask(openBackend(DeploymentSettings(), locationsIn(dir)));
    // The cast yields null for any other store type, so this checks the choice itself and not just
    // that some store exists.
    EXPECT_NE(dynamic_cast<SqliteDocumentStore *>(backend.store.get()), nullptr);
    ASSERT_TRUE(backend.files && backend.auth);
    EXPECT_FALSE(backend.auth->currentUser());
}

TEST(BackendFactory, ServerOptionChoosesTheTeamServer)
{
    VELMO_REQUIRE_POSTGRES();
    test::TestDatabase database;
    // Declared after the database, so the server is destroyed before the database it uses.
    test::ServerProcess server(database);
    QTemporaryDir dir;
    CommandLine commandLine;
    commandLine.serverUrl = server.url().toString();
    const Backend backend =
        test::runTask(openBackend(applyCommandLine(DeploymentSettings(), commandLine), locationsIn(dir)));
    EXPECT_NE(dynamic_cast<RemoteDocumentStore *>(backend.store.get()), nullptr);
    EXPECT_FALSE(backend.auth->currentUser());
    // No user is signed in yet, and the new account's uid is needed to build the document path
    // below.
    const AuthUser me = test::runTask(backend.auth->createAccount(QStringLiteral("fay@example.com"), QStringLiteral("secret1")));
    test::runTask(backend.store->replace(paths::user(me.uid), {{QStringLiteral("name"), QStringLiteral("Fay")}}));
    EXPECT_EQ(test::runTask(backend.store->read(paths::user(me.uid))).value(QStringLiteral("name")).toString(),
              QStringLiteral("Fay"));
    // Nothing of the embedded store was made.
    EXPECT_FALSE(QFileInfo::exists(locationsIn(dir).databasePath()));
}

struct RefusedSettings {
    const char *name;
    const char *backend;
    const char *serverUrl;
    const char *serverCa;
};

void PrintTo(const RefusedSettings &c, std::ostream *os) { *os << c.name; }

class BackendFactoryRefusal : public ::testing::TestWithParam<RefusedSettings> {};

TEST_P(BackendFactoryRefusal, SaysWhatIsWrong)
{
    QTemporaryDir dir;
    DeploymentSettings settings;
    settings.backend = QString::fromUtf8(GetParam().backend);
    settings.serverUrl = QUrl(QString::fromUtf8(GetParam().serverUrl));
    settings.serverCaFile = QString::fromUtf8(GetParam().serverCa);
    try {
        // Should the settings be accepted, the next line records a failure; an exception of
        // another type escapes the catch and fails the test too.
        test::runTask(openBackend(settings, locationsIn(dir)));
        ADD_FAILURE() << "accepted";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid);
        EXPECT_FALSE(e.message().isEmpty());
    }
}

// Reading /dev/null gives no bytes, so the last case names a file that can be opened but holds no
// certificate.
INSTANTIATE_TEST_SUITE_P(
    Backend, BackendFactoryRefusal,
    ::testing::Values(RefusedSettings{"UnknownBackend", "cloud", "", ""},
                      RefusedSettings{"ServerWithoutAddress", "server", "", ""},
                      RefusedSettings{"ServerWithAnFtpAddress", "server", "ftp://velmo.example.com", ""},
                      RefusedSettings{"CaFileWithoutCertificates", "server", "https://velmo.example.com", "/dev/null"}),
    [](const ::testing::TestParamInfo<RefusedSettings> &info) { return std::string(info.param.name); });

} // namespace
