// Pictures of the notes' file tiles and of the composer's previews: photos of
// several kinds and sizes, read at once, decoded on workers and shown on the
// interface thread, while the list is posted to and scrolled.
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "files/image_cache.h"
#include "files/local_file_store.h"
#include "notes/comment_box.h"
#include "notes/comment_text_field.h"
#include "notes/file_preview_strip.h"
#include "notes/file_preview_tile.h"
#include "notes/note_pictures.h"
#include "notes/notes_list_model.h"
#include "notes/notes_list_view.h"
#include "notes/notes_section.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/project_seed.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velmo;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the loading of note pictures at three levels: the picture loader alone, the composer's
// preview tiles, and the notes list with posted files. Each test gets a fresh set of services over
// a harness directory that holds the stored files, the image cache and the generated photos.
// Loading is asynchronous, so the tests ask first, then poll until nothing is pending, and only
// then check results. Tests with a window read the project's comments before they build the
// section, and teardown waits for running posts before it takes window and controller apart.
class NotePicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops services left by an earlier test, so that findOrCreate below does not hand out an
        // old controller.
        resetServices();
        auto p = std::make_shared<Platform>();
        p->store = harness.store;
        p->files = std::make_shared<LocalFileStore>(harness.dir.filePath(u"files"_s), 64 * 1024);
        p->images = std::make_shared<ImageCache>(harness.dir.filePath(u"image-cache"_s));
        runTask(p->images->open());
        // Registered before the controllers are created, as none of them is handed the store or
        // the file stores as an argument.
        ServiceLocator::instance().put(p, true);
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        profile->showUser(User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, me}}));
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(u"dep"_s, u"proj"_s, me);
        seedMembers(*projects, *harness.store,
                    {{{u"uid"_s, me}, {u"username"_s, u"Mia"_s}}, {{u"uid"_s, u"yuri"_s}, {u"username"_s, u"Yuri"_s}}});
        // Built directly and not through the locator, so resetServices() does not release it;
        // TearDown drops it by hand.
        notes = std::make_shared<NotesController>(projects, profile);
    }
    void TearDown() override
    {
        // Notes is null if SetUp stopped early. Otherwise posts and writes must end while the
        // store and the window still exist.
        if (notes) {
            EXPECT_TRUE(waitUntil([this] { return !notes->posting()() && notes->pendingWrites() == 0; }, 30000));
        }
        window.reset();
        // Runs the deletions queued with deleteLater() now, while the controller those objects may
        // use is still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        notes.reset();
        resetServices();
    }

    // A photo-like picture (a gradient with a mark, so every size compresses differently).
    QString photo(const QString &name, QSize size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            // Format_RGB32 stores four bytes a pixel, so a scan line can be written as an array of
            // QRgb.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Red follows x and green follows y: at width 1600, x = 800 gives red 127. The x ^ y
            // term adds fine detail in blue.
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 0xff);
        }
        const QString path = harness.dir.filePath(u"desktop/"_s + name);
        // QImage::save() does not create directories, so the folder has to exist first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QStringList photos()
    {
        // The mix covers both formats, a photo smaller than a tile (12 x 40) and a very flat one
        // (2400 x 300).
        return {photo(u"beach.png"_s, {1600, 1200}, "PNG"), photo(u"office.jpg"_s, {3000, 2000}, "JPG"),
                photo(u"plan.jpeg"_s, {640, 480}, "JPG"), photo(u"tiny.png"_s, {12, 40}, "PNG"),
                photo(u"wide.png"_s, {2400, 300}, "PNG")};
    }

    void showSection()
    {
        window = std::make_unique<QWidget>();
        window->resize(560, 700);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        section = new NotesSection(notes, profile, window.get());
        layout->addWidget(section);
        window->show();
        // Waits for the window to be exposed, since a window that is not yet on screen gets no
        // paint events. The ASSERT is why this method returns void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    const QString me = u"me"_s;
    // Declared before the controllers and therefore destroyed after them.
    StoreHarness harness;
    std::shared_ptr<ProfileController> profile;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<NotesController> notes;
    std::unique_ptr<QWidget> window;
    // Owned by the window through its Qt parent, so it is valid only from showSection() until
    // window.reset().
    NotesSection *section = nullptr;
};

TEST_F(NotePicturesTest, ManyPicturesAtOnceAllArriveCovering)
{
    NotePictures pictures({});
    const QStringList paths = photos();
    for (int round = 0; round < 2; ++round) { // the second round reads the image cache
        for (int side : {96, 240}) {
            for (const QString &path : paths) {
                QPixmap ignored;
                // Adding the round asks for 96 and 240, then 97 and 241. That makes 20 requests
                // for five photos, with no wait between them and no path and size repeated.
                pictures.picture(QUrl::fromLocalFile(path).toString(), side + round, &ignored);
            }
        }
    }
    ASSERT_TRUE(waitUntil([&] { return pictures.pendingCount() == 0; }, 60000));
    EXPECT_EQ(pictures.failedCount(), 0);
    for (const QString &path : paths) {
        QPixmap pixmap;
        // Size 240 was asked for in the first round, so this call must answer at once from what is
        // loaded.
        ASSERT_EQ(pictures.picture(QUrl::fromLocalFile(path).toString(), 240, &pixmap), NotePictures::State::Ready)
            << path.toStdString();
        // Never larger than the tile, and as large as the photo allows.
        EXPECT_LE(pixmap.width(), 240);
        EXPECT_LE(pixmap.height(), 240);
        // The longer side must come out at exactly 240: 1600 x 1200 gives 240 x 180. The tiny
        // photo is below 240 on both sides and is exempt.
        if (!path.endsWith(u"tiny.png"_s)) {
            EXPECT_EQ(qMax(pixmap.width(), pixmap.height()), 240) << path.toStdString();
        }
    }
}

TEST_F(NotePicturesTest, BrokenPictureFailsAndTheOthersStillArrive)
{
    NotePictures pictures({});
    const QString good = photo(u"good.png"_s, {800, 600}, "PNG");
    const QString bad = harness.dir.filePath(u"desktop/bad.png"_s);
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts with the PNG signature, so the file looks right by name and by its first bytes but
    // cannot be decoded. The length of 30 covers the whole text.
    f.write(QByteArray("\x89PNG\r\n\x1a\n this is not a picture", 30));
    f.close();
    QPixmap ignored;
    pictures.picture(QUrl::fromLocalFile(bad).toString(), 120, &ignored);
    pictures.picture(QUrl::fromLocalFile(good).toString(), 120, &ignored);
    // A failed picture also leaves the pending count, otherwise this wait would run into its
    // limit.
    ASSERT_TRUE(waitUntil([&] { return pictures.pendingCount() == 0; }, 30000));
    EXPECT_EQ(pictures.failedCount(), 1);
    // Asking again reports the stored failure, and the good picture asked for after it is not held
    // up.
    EXPECT_EQ(pictures.picture(QUrl::fromLocalFile(bad).toString(), 120, &ignored), NotePictures::State::Failed);
    EXPECT_EQ(pictures.picture(QUrl::fromLocalFile(good).toString(), 120, &ignored), NotePictures::State::Ready);
}

// An image ending on bytes that are no picture shows the file's name instead.
TEST_F(NotePicturesTest, UnreadablePictureInTheComposerShowsItsName)
{
    runTask(notes->getProjectComments());
    showSection();
    const QString scan = harness.dir.filePath(u"desktop/scan.tif"_s);
    QDir().mkpath(QFileInfo(scan).absolutePath());
    QFile f(scan);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    notes->attachFiles({scan, photo(u"fine.png"_s, {300, 200}, "PNG")});
    FilePreviewStrip *strip = section->composer()->previews();
    ASSERT_TRUE(waitUntil([&] { return strip->findChildren<FilePreviewTile *>().size() == 2; }));
    const auto tiles = strip->findChildren<FilePreviewTile *>();
    ASSERT_TRUE(waitUntil([&] {
        // Either outcome ends the wait, because the scan never gets a picture.
        return std::all_of(tiles.begin(), tiles.end(), [](FilePreviewTile *t) { return t->hasPicture() || t->pictureFailed(); });
    }, 30000));
    for (FilePreviewTile *tile : tiles) {
        EXPECT_TRUE(tile->showsPicture());
        // One comparison checks both tiles: the scan must have failed and the PNG must not have.
        EXPECT_EQ(tile->pictureFailed(), tile->path() == scan) << tile->path().toStdString();
    }
}

// The path a person takes: photos attached (previews read), posted as picture
// notes to two members, their tiles drawn while the list scrolls up and down.
TEST_F(NotePicturesTest, PostedPictureNotesDrawWhileTheListScrolls)
{
    runTask(notes->getProjectComments());
    showSection();
    const QStringList paths = photos();
    for (int post = 0; post < 3; ++post) {
        // The second post takes two photos and the others five, so the notes differ in their
        // number of files.
        notes->attachFiles(post == 1 ? paths.mid(0, 2) : paths);
        FilePreviewStrip *strip = section->composer()->previews();
        ASSERT_TRUE(waitUntil([&] {
            // Looked up on each poll, as the strip's tiles change from post to post. The empty
            // check matters because all_of is true for an empty range.
            const auto tiles = strip->findChildren<FilePreviewTile *>();
            return !tiles.isEmpty() && std::all_of(tiles.begin(), tiles.end(), [](FilePreviewTile *t) {
                return !t->showsPicture() || t->hasPicture();
            });
        }, 30000));
        section->composer()->field()->setPlainText(u"Photos of the site, round %1"_s.arg(post));
        section->composer()->send();
        // Scroll while the uploads run and the pictures come in.
        QScrollBar *bar = section->list()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] {
            // Jumps between top and bottom on each poll, so rows are drawn and left while their
            // pictures are still loading.
            bar->setValue(bar->value() == bar->maximum() ? 0 : bar->maximum());
            return !notes->posting()();
        }, 60000));
    }
    NotesListView *list = section->list();
    NotePictures *pictures = list->pictures();
    QScrollBar *bar = list->verticalScrollBar();
    // Every tile drawn at least once: walk the list from top to bottom.
    for (int at = 0;; at += qMax(1, bar->pageStep() / 2)) {
        bar->setValue(qMin(at, bar->maximum()));
        // repaint() draws at once, whereas update() calls would be merged and positions skipped.
        list->viewport()->repaint();
        if (at >= bar->maximum())
            break;
    }
    ASSERT_TRUE(waitUntil([&] { return pictures->pendingCount() == 0; }, 60000));
    // The three posts carry 5 + 2 + 5 = 12 files.
    EXPECT_GE(pictures->readyCount(), 12);
    EXPECT_EQ(pictures->failedCount(), 0);
    ASSERT_EQ(list->notesModel()->rowCount(), 3);
    EXPECT_EQ(list->notesModel()->card(0).files.size(), 5);
    EXPECT_EQ(list->notesModel()->card(1).files.size(), 2);
    for (int row = 0; row < 3; ++row)
        for (const auto &file : list->notesModel()->card(row).files)
            EXPECT_FALSE(file.url.isEmpty());
}

} // namespace
