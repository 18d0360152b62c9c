// The signed-in user's profile: reading the user document, the name and the
// photo, against SQLite documents and local files.

#include "controllers/profile_controller.h"
#include "services/snack_bars.h"
#include "shell/snack_bar_presenter.h"
#include "support/auth_test_platform.h"
#include "support/desktop_services.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Checks the ProfileController against a real document store and real files in the fixture's
// directory. Tests write the user document directly, let the controller load it, change the name
// or photo through the controller, and then compare its copy with what the store holds. Both sides
// matter because the controller can show a change before the store has it. Finished work is seen
// through tasks run to their end, observer notifications or polling.
const QString kUid = QStringLiteral("user-1");

class ProfileControllerTest : public ::testing::Test {
protected:
    ProfileControllerTest()
    {
        // Taken from the ServiceLocator, so the tests hold the registered instance. It must be
        // pointed at the user before getUserData, which takes no uid of its own.
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->pointAtUser(kUid);
    }

    void storeUser(const QVariantMap &data)
    {
        test::runTask(env.platform().store->replace(paths::user(kUid), data));
    }
    // Goes past the controller to the store, so a change that only reached the copy in memory is
    // not mistaken for a stored one.
    QVariantMap storedUser() { return test::runTask(env.platform().store->read(paths::user(kUid))).data; }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = env.dir() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile closes as it leaves scope, so the bytes are written out by the time the caller
        // uses the path.
        return path;
    }

    test::EmbeddedPlatformFixture env;
    std::shared_ptr<ProfileController> profile;
};

TEST_F(ProfileControllerTest, UpdateUserDataReadsTheDocumentAndNotifies)
{
    storeUser({{QStringLiteral("name"), QStringLiteral("Ada")},
               {QStringLiteral("profilePhoto"), QStringLiteral("")},
               {QStringLiteral("email"), QStringLiteral("ada@example.com")},
               {QStringLiteral("uid"), kUid},
               {QStringLiteral("lastOpenedProjectId"), 42}}); // a wrong type reads as empty
    // updateUserData is not run as a task here, so the notification is the sign that the document
    // has been read.
    QSignalSpy notified(profile.get(), &Controller::observersNotified);

    profile->updateUserData(kUid);

    ASSERT_TRUE(test::waitUntil([&] { return notified.count() > 0; }));
    EXPECT_EQ(profile->profileUid()(), kUid);
    EXPECT_EQ(profile->currentUser()().name, QStringLiteral("Ada"));
    EXPECT_EQ(profile->currentUser()().email, QStringLiteral("ada@example.com"));
    EXPECT_FALSE(profile->currentUser()().lastOpenedProjectId.has_value());
}

TEST_F(ProfileControllerTest, MissingDocumentGivesAnEmptyUser)
{
    test::runTask(profile->getUserData());
    // Without a document the read still ends normally and leaves a default-made User, not an error
    // or a half-filled one.
    EXPECT_EQ(profile->currentUser()(), User{});
}

TEST_F(ProfileControllerTest, EditNameShowsAtOnceAndIsStored)
{
    storeUser({{QStringLiteral("name"), QStringLiteral("Ada")}, {QStringLiteral("uid"), kUid}});
    test::runTask(profile->getUserData());
    QSignalSpy notified(profile.get(), &Controller::observersNotified);

    // The task is kept instead of being run to its end at once, which lets the test look at the
    // state in between.
    auto running = profile->editName(QStringLiteral(" Countess "));
    // Before the store has answered.
    EXPECT_EQ(profile->currentUser()().name, QStringLiteral(" Countess "));
    // One notification has gone out by now, from the call itself and not from the finished write.
    EXPECT_EQ(notified.count(), 1);

    test::runTask(std::move(running));
    // The blanks around the name are stored as typed, and the uid beside it survives: the edit
    // changes one field and does not replace the document.
    EXPECT_EQ(storedUser().value(QStringLiteral("name")), QStringLiteral(" Countess "));
    EXPECT_EQ(storedUser().value(QStringLiteral("uid")), kUid);
}

TEST_F(ProfileControllerTest, PhotoUploadShowsProgressThenTheNewPicture)
{
    storeUser({{QStringLiteral("name"), QStringLiteral("Ada")}, {QStringLiteral("profilePhoto"), QStringLiteral("")}});
    test::runTask(profile->getUserData());
    // 300 * 1024 gives 307200 bytes of the letter x. It is no real picture, so the upload must not
    // depend on decoding it.
    const QString photo = writeFile(QStringLiteral("me.png"), QByteArray(300 * 1024, 'x'));
    QList<bool> uploading;
    profile->photoUploading().observe(profile.get(), [&] { uploading.append(profile->photoUploading()()); });

    test::runTask(profile->profilePhotoUpdate(photo));

    // Exactly two changes are allowed: on at the start, off at the end. A repeated or missing one
    // would fail the comparison.
    EXPECT_EQ(uploading, (QList<bool>{true, false}));
    const QString url = profile->currentUser()().profilePhoto.value_or(QString());
    EXPECT_TRUE(url.startsWith(QStringLiteral("file://"))) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("/me.png"))) << url.toStdString();
    EXPECT_TRUE(url.contains(QStringLiteral("profilePhotos"))) << url.toStdString();
    // The controller's copy may be ahead of the store, so the document is polled until it holds
    // the same address.
    ASSERT_TRUE(test::waitUntil([&] { return storedUser().value(QStringLiteral("profilePhoto")) == url; }));
    EXPECT_EQ(storedUser().value(QStringLiteral("name")), QStringLiteral("Ada"));
}

TEST_F(ProfileControllerTest, FailedPhotoUploadClearsTheRingAndSaysSo)
{
    // The value "old" is there to be recognised afterwards: a failed upload must leave it alone in
    // the controller and in the store.
    storeUser({{QStringLiteral("name"), QStringLiteral("Ada")}, {QStringLiteral("profilePhoto"), QStringLiteral("old")}});
    test::runTask(profile->getUserData());
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    // No file was written at this path, so the upload fails when it needs the contents.
    test::runTask(profile->profilePhotoUpdate(env.dir() + QStringLiteral("/no-such-photo.png")));

    EXPECT_FALSE(profile->photoUploading()());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_FALSE(test::snackBars().last().success);
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Something went wrong, Please try again"));
    EXPECT_EQ(profile->currentUser()().profilePhoto, QStringLiteral("old"));
    EXPECT_EQ(storedUser().value(QStringLiteral("profilePhoto")), QStringLiteral("old"));
}

} // namespace
} // namespace velmo
