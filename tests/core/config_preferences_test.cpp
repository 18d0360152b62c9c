#include "config/preferences.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

TEST(Preferences, ThemeIsAbsentUntilChosenAndThenKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/preferences.ini"));
    auto preferences = test::runTask(Preferences::open(path));
    EXPECT_FALSE(preferences->theme().has_value());

    for (bool dark : {true, false}) {
        preferences->setTheme(dark);
        EXPECT_EQ(preferences->theme(), dark);
        // Written at once: a second reader sees it without the first being closed.
        auto other = test::runTask(Preferences::open(path));
        EXPECT_EQ(other->theme(), dark);
    }
}

TEST(Preferences, AValueThatIsNoBoolReadsAsAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    for (const QByteArray &text : {QByteArray("[General]\ntheme=banana\n"), QByteArray("[General]\ntheme=\n"),
                                   QByteArray("garbage without sections\n\x01\x02")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        auto preferences = test::runTask(Preferences::open(path));
        EXPECT_FALSE(preferences->theme().has_value()) << text.toStdString();
    }
}

TEST(Preferences, DefaultFileLivesInTheConfigLocation)
{
    EXPECT_TRUE(Preferences::defaultPath().endsWith(QStringLiteral("/preferences.ini")));
}

} // namespace
