/*
 * Checks how pictures are named, loaded, cached, shown, zoomed and saved. Most tests write files
 * into a temporary folder and pass them on as file URLs, which go through the image cache
 * registered in the platform service and end up in a CachedImage, a ProfileAvatar or a PhotoView.
 * Loading and saving finish later through the event loop, so tests wait for a state or a signal.
 * The cache has to be open and registered before a widget asks for a picture. Zooming and the
 * built-in design pictures are tested without files.
 */
#include "constants/assets.h"
#include "controllers/profile_controller.h"
#include "dashboard/custom_appbar.h"
#include "files/image_cache.h"
#include "kit/cached_image.h"
#include "kit/photo_view.h"
#include "kit/svg_icon.h"
#include "kit/zoomable_image.h"
#include "profile/profile_avatar.h"
#include "shell/snack_bar_presenter.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/auth_test_platform.h"
#include "support/desktop_services.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

using namespace velmo;

namespace {

// ----- the save-name rule of the picture screen -----

struct NameCase {
    const char *fileName;
    // The part before the first dot, which is empty for a name that begins with a dot.
    const char *suggested;
    const char *saved; // for the chosen path "/tmp/out/chosen"
};

class PhotoSaveName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PhotoSaveName, SuggestsBeforeFirstDotAndAppendsAfterLast)
{
    const NameCase c = GetParam();
    // The two rules look at different dots: "report.final.pdf" is cut at the first one to suggest
    // "report", while the saved file gets what follows the last one, ".pdf".
    EXPECT_EQ(photoSuggestedName(QString::fromUtf8(c.fileName)), QString::fromUtf8(c.suggested));
    EXPECT_EQ(photoSavePath(QStringLiteral("/tmp/out/chosen"), QString::fromUtf8(c.fileName)),
              QString::fromUtf8(c.saved));
}

// README has no dot and "trailing." has nothing after its dot, so in both cases the chosen path
// stays as it is, without a stray dot.
INSTANTIATE_TEST_SUITE_P(Look, PhotoSaveName,
                         ::testing::Values(NameCase{"report.final.pdf", "report", "/tmp/out/chosen.pdf"},
                                           NameCase{"photo.png", "photo", "/tmp/out/chosen.png"},
                                           NameCase{"README", "README", "/tmp/out/chosen"},
                                           NameCase{"trailing.", "trailing", "/tmp/out/chosen"},
                                           NameCase{".profile.jpg", "", "/tmp/out/chosen.jpg"}));

// ----- pictures from URLs, through the real image cache -----

class PicturesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::resetServices();
        auto platform = std::make_shared<Platform>();
        platform->images = std::make_shared<ImageCache>(dir.filePath(QStringLiteral("cache")));
        // runTask finishes the opening before the platform is registered, so no widget can meet a
        // cache that is still being opened.
        test::runTask(platform->images->open());
        ServiceLocator::instance().put<Platform>(platform, true);
    }
    // Runs before the fixture's members are destroyed, so the services are reset while the
    // temporary folder still exists.
    void TearDown() override { test::resetServices(); }

    // The file is written as PNG whatever ending the name has. The return value is a file URL, not
    // a path.
    QString writePicture(const QString &name, QColor color = Qt::darkCyan)
    {
        QImage image(120, 80, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return QUrl::fromLocalFile(path).toString();
    }
    // The file closes when the function returns, so the bytes are on disk before the caller uses
    // the URL.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName()).toString();
    }

    QTemporaryDir dir;
};

// Where the URL leads: a real picture, a file that is not a picture, a path with no file, or text
// that is no URL to a file at all.
enum class Source { Picture, NotAPicture, Missing, NotAnAddress };
struct ImageCase {
    const char *name;
    Source source;
    CachedImageOptions options;
    CachedImage::State expected;
    int side; // the widget's width and height
};

// PicturesFixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class CachedImageLoads : public PicturesFixture, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(CachedImageLoads, EndsLoadedOrEmpty)
{
    const ImageCase c = GetParam();
    QString url;
    switch (c.source) {
    case Source::Picture:
        url = writePicture(QStringLiteral("p.png"));
        break;
    case Source::NotAPicture:
        url = writeBytes(QStringLiteral("notes.txt"), "plain words");
        break;
    case Source::Missing:
        url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png"))).toString();
        break;
    case Source::NotAnAddress:
        url = QStringLiteral("not an address");
        break;
    }
    std::unique_ptr<CachedImage> image(cachedImage(c.options, url));
    // The size comes from the options alone and is right before a picture has arrived.
    EXPECT_EQ(image->size(), QSize(c.side, c.side));
    const auto busy = c.options.uploading ? CachedImage::State::Uploading : CachedImage::State::Loading;
    // Just the good picture is held to the busy state, so the other sources are free to fail at
    // once.
    if (c.source == Source::Picture) {
        EXPECT_EQ(image->state(), busy);
    }
    // In the uploading case the expected state is the busy state itself, so this wait is met
    // straight away.
    ASSERT_TRUE(test::waitUntil([&] { return image->state() == c.expected; })) << int(image->state());
}

// The side is 40 by default, 56 in the app bar and 90 in the drawer, and a failed picture keeps
// its 40.
INSTANTIATE_TEST_SUITE_P(
    Look, CachedImageLoads,
    ::testing::Values(ImageCase{"picture", Source::Picture, {}, CachedImage::State::Loaded, 40},
                      ImageCase{"appBar", Source::Picture, {.isAppBar = true}, CachedImage::State::Loaded, 56},
                      ImageCase{"drawer", Source::Picture, {.isDrawer = true}, CachedImage::State::Loaded, 90},
                      ImageCase{"uploading", Source::Picture, {.uploading = true}, CachedImage::State::Uploading, 40},
                      ImageCase{"notAPicture", Source::NotAPicture, {}, CachedImage::State::Failed, 40},
                      ImageCase{"missing", Source::Missing, {}, CachedImage::State::Failed, 40},
                      ImageCase{"notAnAddress", Source::NotAnAddress, {}, CachedImage::State::Failed, 40}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PicturesFixture, SecondImageOfAUrlShowsAtOnce)
{
    const QString url = writePicture(QStringLiteral("again.png"));
    std::unique_ptr<CachedImage> first(cachedImage({}, url));
    ASSERT_TRUE(test::waitUntil([&] { return first->state() == CachedImage::State::Loaded; }));
    std::unique_ptr<CachedImage> second(cachedImage({.isDrawer = true}, url));
    // Checked with no wait in between, so the picture has to come from the cache during
    // construction. The second image is a drawer one, which shows that the cached picture serves
    // other sizes too.
    EXPECT_EQ(second->state(), CachedImage::State::Loaded);
}

// ----- the avatar of the signed-in user -----

struct InitialCase {
    std::optional<QString> name;
    const char *initial;
};

class AvatarInitial : public ::testing::TestWithParam<InitialCase> {};

TEST_P(AvatarInitial, IsTheFirstLetterOrU)
{
    EXPECT_EQ(ProfileAvatar::initialFor(GetParam().name), QString::fromUtf8(GetParam().initial));
}

// The last case needs upper-casing that goes beyond ASCII. Without a name the letter is U.
INSTANTIATE_TEST_SUITE_P(Look, AvatarInitial,
                         ::testing::Values(InitialCase{std::nullopt, "U"}, InitialCase{QString(), "U"},
                                           InitialCase{QStringLiteral("maria"), "M"},
                                           InitialCase{QStringLiteral("émile"), "É"}));

TEST_F(PicturesFixture, AvatarFollowsTheProfileController)
{
    // The avatar reads its user from this controller, so the controller is registered first.
    auto profile = ServiceLocator::instance().put(std::make_shared<ProfileController>());
    User user;
    user.name = QStringLiteral("maria");
    profile->showUser(user);

    ProfileAvatar avatar({.fontSize = 20, .isAppBar = true});
    EXPECT_EQ(avatar.initial(), QStringLiteral("M"));
    EXPECT_EQ(avatar.image(), nullptr);
    EXPECT_EQ(avatar.size(), QSize(40, 40));

    user.name = QStringLiteral("zed");
    profile->showUser(user);
    // The avatar is never rebuilt here; each showUser call has to reach the one made above.
    EXPECT_EQ(avatar.initial(), QStringLiteral("Z"));

    user.profilePhoto = writePicture(QStringLiteral("me.png"));
    profile->showUser(user);
    ASSERT_NE(avatar.image(), nullptr);
    // With a picture the avatar grows from 40 to the app bar side of 56.
    EXPECT_EQ(avatar.size(), QSize(56, 56));
    ASSERT_TRUE(test::waitUntil([&] { return avatar.image()->state() == CachedImage::State::Loaded; }));

    user.profilePhoto = QString();
    profile->showUser(user);
    // Without a photo the image is removed altogether, not just hidden, and the letter is back.
    EXPECT_EQ(avatar.image(), nullptr);
    EXPECT_EQ(avatar.initial(), QStringLiteral("Z"));
}

// A new photo on its way up: the avatar shows the uploading state over the picture it has.
TEST(AvatarWhileUploading, ShowsTheUploadThenTheNewPicture)
{
    // Declared first and so destroyed last: the environment outlives the avatar and the watcher
    // that are used with it.
    test::EmbeddedPlatformFixture env;
    auto profile = ServiceLocator::instance().findOrCreate<ProfileController>();
    profile->pointAtUser(QStringLiteral("me"));
    const auto picture = [&](const QString &name) {
        QImage image(120, 80, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        const QString path = env.dir() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        // Returns a plain path, which is what profilePhotoUpdate is given below; the old photo is
        // turned into a URL first.
        return path;
    };
    User user;
    user.name = QStringLiteral("maria");
    user.profilePhoto = QUrl::fromLocalFile(picture(QStringLiteral("old.png"))).toString();
    profile->showUser(user);
    ProfileAvatar avatar({.fontSize = 20, .isAppBar = true});

    // Stays empty if no upload with a picture on show was ever seen, which the comparison below
    // would report as a failure.
    std::optional<CachedImage::State> whileUploading;
    QObject watcher;
    // runTask returns when the update is over, so the state during the upload has to be caught
    // from inside this callback. The flag also changes when the upload ends, hence the test for
    // true.
    profile->photoUploading().observe(&watcher, [&] {
        if (profile->photoUploading()() && avatar.image())
            whileUploading = avatar.image()->state();
    });
    test::runTask(profile->profilePhotoUpdate(picture(QStringLiteral("new.png"))));

    EXPECT_EQ(whileUploading, std::optional(CachedImage::State::Uploading));
    ASSERT_NE(avatar.image(), nullptr);
    // The local user still holds the old address, so a difference means the controller now has the
    // new photo.
    EXPECT_NE(profile->currentUser()().profilePhoto, user.profilePhoto);
    EXPECT_TRUE(test::waitUntil([&] { return avatar.image()->state() == CachedImage::State::Loaded; }));
}

// ----- the picture screen -----

TEST_F(PicturesFixture, PhotoViewDownloadsUnderTheChosenNameWithTheLastEnding)
{
    // The content is a small PDF text, not a picture, because downloading has to pass the bytes on
    // unchanged whatever they are.
    const QString url = writeBytes(QStringLiteral("report.final.pdf"), "%PDF-1.4 tiny");
    PhotoView view(url, QStringLiteral("report.final.pdf"));
    QSignalSpy finished(&view, &PhotoView::downloadFinished);

    QFileDialog *dialog = view.openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_TRUE(dialog->selectedFiles().first().endsWith(QStringLiteral("/report")))
        << dialog->selectedFiles().first().toStdString();

    // Chosen without an ending, so the ".pdf" checked below must have been added from the original
    // file name.
    const QString chosen = dir.filePath(QStringLiteral("saved"));
    dialog->selectFile(chosen);
    // QFileDialog declares accept as protected, while it is public in QDialog. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; })) << finished.size();
    // The signal carries the final path, ending included, and then whether the file was saved.
    EXPECT_EQ(finished.first().at(0).toString(), chosen + QStringLiteral(".pdf"));
    EXPECT_TRUE(finished.first().at(1).toBool());
    QFile saved(chosen + QStringLiteral(".pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4 tiny"));
}

TEST_F(PicturesFixture, PhotoViewDownloadThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    const QString url = writeBytes(QStringLiteral("notes.txt"), "plain words");
    PhotoView view(url, QStringLiteral("notes.txt"));
    QSignalSpy finished(&view, &PhotoView::downloadFinished);
    QSignalSpy shown(&test::snackBars(), &SnackBarPresenter::shown);

    // The folder does not exist, so no file can be created there.
    const QString chosen = dir.filePath(QStringLiteral("no-such-folder/saved"));
    // Skips the dialog and goes straight to the saving step that is under test.
    view.saveTo(chosen);
    // QSignalSpy::wait counts just signals that arrive while it waits, so the download must end
    // after saveTo has returned.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().at(0).toString(), chosen + QStringLiteral(".txt"));
    EXPECT_FALSE(finished.first().at(1).toBool());
    // One failure must bring up one message, not several.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(test::snackBars().last().message, QStringLiteral("Something went wrong, Please try again"));
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".txt")));
}

TEST_F(PicturesFixture, PhotoViewCancelSavesNothing)
{
    const QString url = writePicture(QStringLiteral("shot.png"));
    PhotoView view(url, QStringLiteral("shot.png"));
    QSignalSpy finished(&view, &PhotoView::downloadFinished);
    view.openSaveDialog()->reject();
    // The picture arriving shows the event loop has run past the rejection.
    ASSERT_TRUE(test::waitUntil([&] { return view.imageView()->hasImage(); }));
    EXPECT_EQ(finished.size(), 0);
}

TEST(LookZoomableImage, ZoomKeepsThePointUnderThePointer)
{
    ZoomableImage view;
    view.resize(400, 300);
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::gray);
    view.setImage(image);
    // The picture is fitted at first: 400 / 800 and 300 / 600 both give 0.5.
    EXPECT_DOUBLE_EQ(view.scale(), 0.5);
    const QPointF anchor(100, 100);
    // Turns the anchor into picture coordinates: at scale 0.5 with the corner at (0, 0), (100,
    // 100) is picture point (200, 200). After doubling, the corner has to move to (-100, -100) for
    // the same point to stay under the pointer.
    const QPointF pictureBefore = (anchor - view.imageRect().topLeft()) / view.scale();
    view.zoomBy(2.0, anchor);
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    const QPointF pictureAfter = (anchor - view.imageRect().topLeft()) / view.scale();
    EXPECT_NEAR(pictureAfter.x(), pictureBefore.x(), 1e-6);
    EXPECT_NEAR(pictureAfter.y(), pictureBefore.y(), 1e-6);
    // Panning stops at the picture's edges; zooming out stops at the fitted size.
    view.panBy({10000, 10000});
    // At scale 1.0 the 800 x 600 picture is larger than the 400 x 300 view, so dragging right and
    // down ends when its top left corner meets the view's.
    EXPECT_EQ(view.imageRect().topLeft(), QPointF(0, 0));
    // Would give a scale of 0.01, far below the fitted 0.5, so the lower limit has to take over.
    view.zoomBy(0.01, anchor);
    EXPECT_DOUBLE_EQ(view.scale(), 0.5);
}

// ----- the design pictures -----

class DesignPicture : public ::testing::TestWithParam<const char *> {};

// Every picture is in the resources; the icons take any tint (only the tint's
// colour appears, at varying coverage).
TEST_P(DesignPicture, LoadsAndTints)
{
    const QString path = assets::svg(QString::fromUtf8(GetParam()));
    ASSERT_FALSE(svgNaturalSize(path).isEmpty()) << path.toStdString();
    const QColor tint = QColor::fromRgba(0xFF958890);
    const QImage image = renderSvg(path, {48, 48}, tint, 1.0).toImage();
    ASSERT_FALSE(image.isNull());
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Partly covered edge pixels can lose colour precision through premultiplied alpha, so
            // just the nearly opaque ones are compared exactly.
            if (c.alpha() < 250)
                continue;
            ++painted;
            EXPECT_EQ(c.rgb(), tint.rgb());
        }
    }
    // Guards against a blank image, for which the loop would compare nothing and the test would
    // pass.
    EXPECT_GT(painted, 20);
}

INSTANTIATE_TEST_SUITE_P(Look, DesignPicture,
                         ::testing::Values("home_icon", "Group 13", "Group 12", "comment_icon", "search_icon",
                                           "A", "google-icon", "velmo_logo"));

TEST(LookDesignPictures, LogoWidgetShowsTheSmallLogoAtItsOwnSize)
{
    // Created without a parent, so the test takes ownership.
    std::unique_ptr<QWidget> logo(logoWidget());
    auto *label = qobject_cast<QLabel *>(logo.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pixmap().size(), QSize(40, 40));
    EXPECT_EQ(label->sizeHint(), QSize(40, 40));
}

} // namespace
