/*
 * Checks how document paths are built from ids, which segments are refused, and the form of
 * generated ids. A segment that isValidPathSegment rejects must also make the path builder throw
 * Invalid.
 */
#include "values/ids.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace velmo;

TEST(Paths, BuildsTheUserTree)
{
    EXPECT_EQ(paths::tasks(QStringLiteral("u1"), QStringLiteral("d1"), QStringLiteral("p1")).toString(),
              QStringLiteral("users/u1/departments/d1/projects/p1/tasks"));
    EXPECT_EQ(paths::user(QStringLiteral("u1")).id(), QStringLiteral("u1"));
}

class BadSegment : public ::testing::TestWithParam<const char *> {};

TEST_P(BadSegment, IsRefused)
{
    const QString segment = QString::fromUtf8(GetParam());
    EXPECT_FALSE(isValidPathSegment(segment));
    try {
        paths::user(segment);
        FAIL() << "accepted " << GetParam();
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), PlatformError::Kind::Invalid);
    }
}

// Empty text, both slashes, the two dot names and control characters: each would change or blur
// the path's structure.
INSTANTIATE_TEST_SUITE_P(Paths, BadSegment,
                         ::testing::Values("", "a/b", "..", ".", "a\nb", "tab\there", "back\\slash"));

TEST(Ids, AreTwentyAlphanumericsAndDistinct)
{
    const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{20}$"));
    QSet<QString> seen;
    for (int i = 0; i < 5000; ++i) {
        const QString id = generateId();
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so 5000 entries mean that no id came twice.
    EXPECT_EQ(seen.size(), 5000);
}
