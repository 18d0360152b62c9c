#include "config/command_line.h"
#include "config/deployment_settings.h"
#include "values/platform_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace velmo;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QString> &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, m_old->toLocal8Bit());
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QString> m_old;
};

QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("velmo.conf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
}

TEST(DeploymentSettings, ReadsEveryKey)
{
    QTemporaryDir dir;
    const DeploymentSettings s = DeploymentSettings::load(writeIni(dir, R"ini(
[cloud]
apiKey=AIzaSyExampleExampleExampleExample12345
appId=1:12345678901:web:abcdef
messagingSenderId=12345678901
projectId=velmo-team
authDomain=velmo-team.example.com
storageBucket=velmo-team.example.com

[backend]
mode=Server
serverUrl=https://velmo.example.com:8443/api
serverCa=/etc/velmo/company-ca.pem

[google]
clientId=1234-abc.apps.example.com
clientSecret="sec,ret"
authorizationUrl=http://127.0.0.1:9000/authorize
tokenUrl=http://127.0.0.1:9000/token
userInfoUrl=http://127.0.0.1:9000/userinfo

[thumbnails]
pdf=https://pictures.example.com/pdf.png
doc=https://pictures.example.com/doc.png
xls=https://pictures.example.com/xls.png
video=https://pictures.example.com/video.png
other=file:///usr/share/velmo/other.png
)ini"));
    EXPECT_EQ(s.apiKey, QStringLiteral("AIzaSyExampleExampleExampleExample12345"));
    EXPECT_EQ(s.appId, QStringLiteral("1:12345678901:web:abcdef"));
    EXPECT_EQ(s.messagingSenderId, QStringLiteral("12345678901"));
    EXPECT_EQ(s.projectId, QStringLiteral("velmo-team"));
    EXPECT_EQ(s.authDomain, QStringLiteral("velmo-team.example.com"));
    EXPECT_EQ(s.storageBucket, QStringLiteral("velmo-team.example.com"));
    EXPECT_EQ(s.backend, QStringLiteral("server"));
    EXPECT_EQ(s.serverUrl, QUrl(QStringLiteral("https://velmo.example.com:8443/api")));
    EXPECT_EQ(s.serverCaFile, QStringLiteral("/etc/velmo/company-ca.pem"));
    EXPECT_EQ(s.googleClientId, QStringLiteral("1234-abc.apps.example.com"));
    EXPECT_EQ(s.googleClientSecret, QStringLiteral("sec,ret"));
    EXPECT_EQ(s.googleAuthorizationUrl, QUrl(QStringLiteral("http://127.0.0.1:9000/authorize")));
    EXPECT_EQ(s.googleTokenUrl, QUrl(QStringLiteral("http://127.0.0.1:9000/token")));
    EXPECT_EQ(s.googleUserInfoUrl, QUrl(QStringLiteral("http://127.0.0.1:9000/userinfo")));
    EXPECT_EQ(s.thumbnails.pdf, QUrl(QStringLiteral("https://pictures.example.com/pdf.png")));
    EXPECT_EQ(s.thumbnails.doc, QUrl(QStringLiteral("https://pictures.example.com/doc.png")));
    EXPECT_EQ(s.thumbnails.xls, QUrl(QStringLiteral("https://pictures.example.com/xls.png")));
    EXPECT_EQ(s.thumbnails.video, QUrl(QStringLiteral("https://pictures.example.com/video.png")));
    EXPECT_EQ(s.thumbnails.other, QUrl(QStringLiteral("file:///usr/share/velmo/other.png")));
}

TEST(DeploymentSettings, AbsentKeysAndUnusableAddressesKeepTheDefaults)
{
    QTemporaryDir dir;
    const DeploymentSettings s = DeploymentSettings::load(writeIni(dir, R"ini(
[cloud]
apiKey=key-only
[google]
tokenUrl=not an address
userInfoUrl=/relative/path
)ini"));
    DeploymentSettings expected;
    expected.apiKey = QStringLiteral("key-only");
    EXPECT_EQ(s, expected);
}

TEST(DeploymentSettings, TheVideoPictureIsAlsoReadUnderItsFormerName)
{
    QTemporaryDir dir;
    const DeploymentSettings former = DeploymentSettings::load(writeIni(dir, R"ini(
[thumbnails]
ppt=https://pictures.example.com/old-video.png
)ini"));
    EXPECT_EQ(former.thumbnails.video, QUrl(QStringLiteral("https://pictures.example.com/old-video.png")));
    const DeploymentSettings both = DeploymentSettings::load(writeIni(dir, R"ini(
[thumbnails]
ppt=https://pictures.example.com/old-video.png
video=https://pictures.example.com/video.png
)ini"));
    EXPECT_EQ(both.thumbnails.video, QUrl(QStringLiteral("https://pictures.example.com/video.png")));
}

TEST(DeploymentSettings, MissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    EXPECT_EQ(DeploymentSettings::load(dir.filePath(QStringLiteral("absent.conf"))), DeploymentSettings());
    EXPECT_EQ(DeploymentSettings::load(QString()), DeploymentSettings());
    EXPECT_EQ(DeploymentSettings::load(dir.path()), DeploymentSettings()) << "a directory is no settings file";
}

TEST(DeploymentSettings, TheSampleFileIsReadable)
{
    const DeploymentSettings s = DeploymentSettings::load(
        QDir::cleanPath(QStringLiteral(VELMO_FIXTURES_DIR "/../../docs/velmo.conf.example")));
    EXPECT_EQ(s.backend, QStringLiteral("embedded"));
    EXPECT_EQ(s.googleUserInfoUrl, DeploymentSettings().googleUserInfoUrl);
    EXPECT_FALSE(s.projectId.isEmpty());
}

struct PathCase {
    const char *name;
    const char *explicitPath;
    std::optional<const char *> env;
    const char *expected; // nullptr: the XDG default
};

class ResolvePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ResolvePathTest, PicksTheRightSource)
{
    const PathCase c = GetParam();
    const ScopedEnv env("VELMO_CONFIG",
                        c.env ? std::optional<QString>(QString::fromUtf8(*c.env)) : std::nullopt);
    const QString resolved = DeploymentSettings::resolvePath(QString::fromUtf8(c.explicitPath));
    if (c.expected)
        EXPECT_EQ(resolved, QString::fromUtf8(c.expected));
    else
        EXPECT_TRUE(resolved.endsWith(QStringLiteral("/velmo.conf"))) << resolved.toStdString();
}

INSTANTIATE_TEST_SUITE_P(DeploymentSettings, ResolvePathTest,
                         ::testing::Values(PathCase{"explicit", "/etc/velmo/a.conf", "/tmp/env.conf", "/etc/velmo/a.conf"},
                                           PathCase{"env", "", "/tmp/env.conf", "/tmp/env.conf"},
                                           PathCase{"emptyEnv", "", "", nullptr},
                                           PathCase{"none", "", std::nullopt, nullptr},
                                           PathCase{"cleaned", "/etc/velmo/../velmo/a.conf", std::nullopt,
                                                    "/etc/velmo/a.conf"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DataLocations, ExplicitDirectoryWinsThenTheEnvironmentThenTheDefault)
{
    {
        const ScopedEnv env("VELMO_DATA_DIR", QStringLiteral("/tmp/from-env"));
        const DataLocations explicitDir = DataLocations::resolve(QStringLiteral("/srv/velmo/"));
        EXPECT_EQ(explicitDir.dataDir, QStringLiteral("/srv/velmo"));
        EXPECT_EQ(explicitDir.databasePath(), QStringLiteral("/srv/velmo/velmo.db"));
        EXPECT_EQ(explicitDir.filesDir(), QStringLiteral("/srv/velmo/files"));
        EXPECT_EQ(DataLocations::resolve(QString()).dataDir, QStringLiteral("/tmp/from-env"));
    }
    const ScopedEnv env("VELMO_DATA_DIR", std::nullopt);
    const DataLocations byDefault = DataLocations::resolve(QString());
    EXPECT_FALSE(byDefault.dataDir.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(byDefault.dataDir));
    EXPECT_FALSE(byDefault.cacheDir.isEmpty());
    EXPECT_EQ(byDefault.imageCacheDir(), byDefault.cacheDir + QStringLiteral("/images"));
}

TEST(DataLocations, RelativeDirectoryBecomesAbsolute)
{
    const DataLocations relative = DataLocations::resolve(QStringLiteral("some/dir"));
    EXPECT_EQ(relative.dataDir, QDir::cleanPath(QDir::current().filePath(QStringLiteral("some/dir"))));
}

struct CommandLineCase {
    const char *name;
    QStringList arguments;
    const char *config;
    const char *dataDir;
    const char *server = "";
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, FindsOurOptions)
{
    const CommandLine parsed = CommandLine::parse(QStringList{QStringLiteral("velmo")} + GetParam().arguments);
    EXPECT_EQ(parsed.configFile, QString::fromUtf8(GetParam().config));
    EXPECT_EQ(parsed.dataDir, QString::fromUtf8(GetParam().dataDir));
    EXPECT_EQ(parsed.serverUrl, QString::fromUtf8(GetParam().server));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"none", {}, "", ""},
        CommandLineCase{"separate", {QStringLiteral("--config"), QStringLiteral("/a.conf"), QStringLiteral("--data-dir"),
                                     QStringLiteral("/data")}, "/a.conf", "/data"},
        CommandLineCase{"joined", {QStringLiteral("--config=/a b.conf"), QStringLiteral("--data-dir=/data")},
                        "/a b.conf", "/data"},
        CommandLineCase{"amongOthers",
                        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--data-dir"),
                         QStringLiteral("/d"), QStringLiteral("--reverse"), QStringLiteral("-style=fusion"),
                         QStringLiteral("-session"), QStringLiteral("1a2b")},
                        "", "/d"},
        CommandLineCase{"singleDash", {QStringLiteral("-config"), QStringLiteral("/a.conf")}, "/a.conf", ""},
        CommandLineCase{"lastWins", {QStringLiteral("--data-dir=/one"), QStringLiteral("--data-dir=/two")}, "", "/two"},
        CommandLineCase{"doubleDashAlone", {QStringLiteral("--config=/c"), QStringLiteral("--")}, "/c", ""},
        CommandLineCase{"server", {QStringLiteral("--server"), QStringLiteral("https://velmo.example.com")}, "", "",
                        "https://velmo.example.com"},
        CommandLineCase{"serverJoined", {QStringLiteral("--server=http://127.0.0.1:8470"), QStringLiteral("--data-dir=/d")},
                        "", "/d", "http://127.0.0.1:8470"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    QStringList arguments;
    // The part of the argument the reason quotes.
    const char *quoted;
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, IsInvalidAndSaysWhy)
{
    try {
        CommandLine::parse(QStringList{QStringLiteral("velmo")} + GetParam().arguments);
        ADD_FAILURE() << "accepted";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid);
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().quoted))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedCommandLine,
    ::testing::Values(RefusedCase{"configWithoutValue", {QStringLiteral("--config")}, "--config"},
                      RefusedCase{"dataDirWithoutValue", {QStringLiteral("--data-dir")}, "--data-dir"},
                      RefusedCase{"unknown", {QStringLiteral("--data-dir=/d"), QStringLiteral("--bogus")}, "bogus"},
                      RefusedCase{"positional", {QStringLiteral("positional")}, "positional"},
                      RefusedCase{"afterDoubleDash",
                                  {QStringLiteral("--"), QStringLiteral("--config"), QStringLiteral("/x")}, "--config"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CommandLine, HelpAndVersionAreRequests)
{
    EXPECT_EQ(CommandLine::parse({QStringLiteral("velmo")}).request, CommandLine::Request::Run);
    EXPECT_EQ(CommandLine::parse({QStringLiteral("velmo"), QStringLiteral("-h")}).request,
              CommandLine::Request::ShowHelp);
    EXPECT_EQ(CommandLine::parse({QStringLiteral("velmo"), QStringLiteral("--version")}).request,
              CommandLine::Request::ShowVersion);
    // Asked for both, help answers: it also names --version.
    EXPECT_EQ(CommandLine::parse({QStringLiteral("velmo"), QStringLiteral("-v"), QStringLiteral("--help")}).request,
              CommandLine::Request::ShowHelp);
}

} // namespace
