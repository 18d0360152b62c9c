/*
 * Exercises the files attached to tasks: uploading them, the area that lists them, removing them,
 * completing a task that needs them, and opening them. Local files are handed to the controller,
 * which reports each stored one as a TaskFile through a callback; the tests collect these in a
 * plain list or in the model of a deliverables area. Uploads run on after the call returns, so
 * tests wait for the entries and for the controller's upload flags before they check anything.
 * Stored contents are read back through the file URL of an entry.
 */
#include "tasks_fixture.h"

#include "board/download_file.h"
#include "board/popup_menu_button_widget.h"
#include "tasks/add_task_deliverable_dialog.h"
#include "tasks/deliverable_list_model.h"
#include "tasks/deliverable_tile_delegate.h"
#include "tasks/deliverable_tiles_view.h"
#include "tasks/task_deliverables_widget.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <QDesktopServices>
#include <QDirIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

using namespace velmo;
using namespace velmo::test;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Gives the contents of the local file behind a URL. A file that cannot be opened gives an empty
// array, just as an empty file does, so tests use files with some contents.
QByteArray contentsAt(const QString &url)
{
    QFile f(QUrl(url).toLocalFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts files at any depth below the upload folder. Directories are not counted, and a folder
// that does not exist gives 0.
int storedUploads(const QString &root)
{
    int n = 0;
    QDirIterator it(root + s("/taskDeliverables"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

class Deliverables : public TasksWindowFixture {
protected:
    // Also true before an upload has begun, so it shows the end of one only together with
    // something else, such as the number of entries.
    bool uploadsDone()
    {
        return !controller->deliverableUploadStarting() && !controller->deliverableUploadFinishing();
    }
    // Uploads into the list of a dialog's area (or into uploaded).
    void upload(const QStringList &paths, int expectedEntries, DeliverableListModel *into = nullptr)
    {
        // The callback keeps the bare pointer, so the model has to live until the upload is over;
        // the wait below sees to that.
        controller->uploadTaskDeliverables(paths, [this, into](const TaskFile &entry) {
            if (into)
                into->append(entry);
            else
                uploaded.append(entry);
        });
        // expectedEntries is the size of the whole list afterwards, not the number added, so a
        // list used twice must be cleared in between. A failed ASSERT leaves only this helper, and
        // the calling test goes on.
        ASSERT_TRUE(waitUntil([&] {
            return (into ? into->entries().size() : uploaded.size()) == expectedEntries && uploadsDone();
        }));
    }
    QList<TaskFile> uploaded;
};

// Two picked files of one name: the later one's contents are uploaded once and
// give one entry.
TEST_F(Deliverables, SameNamePicksGiveOneUploadAndOneEntry)
{
    // The files share only their name and lie in different folders, so it is the name that makes
    // the second replace the first.
    const QString first = localFile(s("a/report.pdf"), "first");
    const QString second = localFile(s("b/report.pdf"), "second");
    upload({first, second}, 1);
    ASSERT_EQ(uploaded.size(), 1);
    const TaskFile entry = uploaded.at(0);
    EXPECT_EQ(entry.filename, s("report.pdf"));
    EXPECT_EQ(contentsAt(entry.urlDownload), QByteArray("second"));
    // Counting the stored files shows that the first pick was not uploaded and then merely left
    // out of the list.
    EXPECT_EQ(storedUploads(files->root()), 1);
}

// Files of one name uploaded for two tasks are kept apart.
TEST_F(Deliverables, SameNameForTwoTasksKeepsTwoFiles)
{
    upload({localFile(s("a/drawing.pdf"), "for the first task")}, 1);
    const TaskFile first = uploaded.at(0);
    // Needed because upload waits for the list to hold exactly one entry.
    uploaded.clear();
    upload({localFile(s("b/drawing.pdf"), "for the second task")}, 1);
    const TaskFile second = uploaded.at(0);
    EXPECT_NE(first.urlDownload, second.urlDownload);
    EXPECT_EQ(contentsAt(first.urlDownload), QByteArray("for the first task"));
    EXPECT_EQ(contentsAt(second.urlDownload), QByteArray("for the second task"));
    EXPECT_EQ(second.filename, s("drawing.pdf"));
}

// A file of many chunks: the progress runs from above 0 to 100, the flags end
// cleared and the entry arrives.
TEST_F(Deliverables, UploadReportsProgress)
{
    QList<double> seen;
    // Registered before the upload starts, so that the early values are seen too.
    controller->uploadProgress.observe(window.get(), [&] { seen.append(controller->uploadProgress()); });
    // 163,840 bytes, enough for the progress to be reported partway and not just at the end.
    upload({localFile(s("big.bin"), QByteArray(40 * 4096, 'x'))}, 1);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_DOUBLE_EQ(seen.last(), 100.0);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double p) { return p > 0 && p < 100; }));
    // The progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(Deliverables, MissingFileAddsNoEntryAndSaysSo)
{
    // Clears earlier messages, so the one read at the end comes from this upload.
    clearSnack();
    controller->uploadTaskDeliverables({harness.dir.filePath(s("nowhere/ghost.pdf"))},
                                       [this](const TaskFile &entry) { uploaded.append(entry); });
    ASSERT_TRUE(waitUntil([&] { return uploadsDone(); }));
    EXPECT_TRUE(uploaded.isEmpty());
    EXPECT_EQ(lastSnack().message, s("Something went wrong, Please try again"));
}

// ----- the deliverables area -----

struct AreaCase {
    const char *name;
    int windowWidth;
    bool starting;
    double progress;
    bool finishing;
    bool files;
    // The one face expected when several of the states above hold at once.
    TaskDeliverablesWidget::Face face;
};

class DeliverablesArea : public TasksWindowFixture, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(DeliverablesArea, ShowsTheFirstThatApplies)
{
    const AreaCase c = GetParam();
    resizeWindow(c.windowWidth, 900);
    auto *area = taskDeliverablesWidget(controller, {}, window->content());
    // The upload state is set by hand after the area was made, so the area has to follow the
    // controller's changes; no real upload runs.
    controller->deliverableUploadStarting = c.starting;
    controller->uploadProgress = c.progress;
    controller->deliverableUploadFinishing = c.finishing;
    if (c.files)
        area->model()->setEntries({TaskFile{s("file:///f/a.pdf"), s("a.pdf")}});
    EXPECT_EQ(area->face(), c.face);
    if (c.face == TaskDeliverablesWidget::Face::Progress) {
        // The bar counts in tenths of a percent: a progress of 40 is shown as 400.
        EXPECT_EQ(area->progressBar()->value(), qRound(c.progress * 10));
    }
    delete area;
}

using F = TaskDeliverablesWidget::Face;
// The cases give the order of precedence. At 799 the area stays Empty whatever else is set, while
// 800 is wide enough. Starting wins over a progress of 40, and that wins over finishing and files.
// Neither 0 nor 100 counts as progress: 100 shows Finishing while that flag is set, and then
// Files.
INSTANTIATE_TEST_SUITE_P(
    States, DeliverablesArea,
    ::testing::Values(AreaCase{"Narrow", 799, true, 50, true, true, F::Empty},
                      AreaCase{"Nothing", 800, false, 0, false, false, F::Upload},
                      AreaCase{"Starting", 1200, true, 40, true, true, F::Starting},
                      AreaCase{"Progress", 1200, false, 40, true, true, F::Progress},
                      AreaCase{"ZeroProgressIsNotShown", 1200, false, 0, false, false, F::Upload},
                      AreaCase{"Finishing", 1200, false, 100, true, true, F::Finishing},
                      AreaCase{"Files", 1200, false, 100, false, true, F::Files}),
    [](const auto &info) { return std::string(info.param.name); });

// Each way of removing a tile takes its entry out of the list; the stored file stays.
enum class RemoveWay { CloseIcon, DeleteKey, RemoveButton, AccessiblePress };

struct RemoveCase {
    const char *name;
    RemoveWay way;
};

class DeliverablesRemove : public Deliverables, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(DeliverablesRemove, TakesTheEntryKeepsTheFile)
{
    auto *area = taskDeliverablesWidget(controller, {}, window->content());
    // The area needs a size and must be visible, since the ways below use tile rectangles, focus
    // and a visible button.
    area->resize(600, 300);
    area->show();
    // Three files are uploaded and the middle one is removed, so the test also shows that its
    // neighbours stay and keep their order.
    upload({localFile(s("a.pdf"), "a"), localFile(s("b.pdf"), "b"), localFile(s("c.pdf"), "c")}, 3, area->model());
    ASSERT_EQ(area->face(), TaskDeliverablesWidget::Face::Files);
    DeliverableTilesView *tiles = area->tiles();
    const QList<TaskFile> before = area->entries();
    const QModelIndex second = area->model()->index(1);
    // Kept apart because the stored file is looked up after its entry has gone.
    const QString removedUrl = before.at(1).urlDownload;
    flush();
    switch (GetParam().way) {
    case RemoveWay::CloseIcon: {
        // The delegate works out the icon's place from the tile's rectangle, which is in viewport
        // coordinates, so the click goes to the viewport.
        const QRect icon = tiles->tileDelegate()->closeRect(tiles->visualRect(second));
        QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, icon.center());
        break;
    }
    case RemoveWay::DeleteKey:
        // The key acts on the current tile and reaches the view only with focus, so both are set
        // first.
        tiles->setCurrentIndex(second);
        tiles->setFocus();
        QTest::keyClick(tiles, Qt::Key_Delete);
        break;
    case RemoveWay::RemoveButton:
        tiles->setCurrentIndex(second);
        // The button's name follows the current tile, so a screen reader says which file would be
        // removed.
        EXPECT_EQ(tiles->removeButton()->accessibleName(), s("Remove ") + before.at(1).filename);
        EXPECT_TRUE(tiles->removeButton()->isVisible());
        tiles->removeButton()->click();
        break;
    case RemoveWay::AccessiblePress: {
        tiles->setCurrentIndex(second);
        // Presses the button through the accessibility interface, as assistive technology would,
        // and not through the widget.
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(tiles->removeButton());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
    }
    }
    // Waits, because a press need not take effect at once in each of the four ways.
    ASSERT_TRUE(waitUntil([&] { return area->entries().size() == 2; }));
    EXPECT_EQ(area->entries(), (QList<TaskFile>{before.at(0), before.at(2)}));
    EXPECT_FALSE(contentsAt(removedUrl).isEmpty());
    delete area;
}

INSTANTIATE_TEST_SUITE_P(Ways, DeliverablesRemove,
                         ::testing::Values(RemoveCase{"CloseIcon", RemoveWay::CloseIcon},
                                           RemoveCase{"DeleteKey", RemoveWay::DeleteKey},
                                           RemoveCase{"RemoveButton", RemoveWay::RemoveButton},
                                           RemoveCase{"AccessiblePress", RemoveWay::AccessiblePress}),
                         [](const auto &info) { return std::string(info.param.name); });

// ----- completing a task that needs deliverables -----

TEST_F(Deliverables, CompletionNeedsAnUploadedFile)
{
    addSecondMember();
    // Both members get a copy of the same document, so the end of the test can check that
    // completing the task changed both.
    const QVariantMap doc = taskDoc(s("t1"), s("Lens"), s("todo"), 1);
    seedTask(me, doc);
    seedTask(you, doc);
    load();

    runTaskMenuEntry(controller, controller->todoTasks().at(0), 2); // "Add to Completed"
    auto *dialog = topDialog<AddTaskDeliverableDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->deliverablesArea()->entries().isEmpty());
    // The menu entry has only opened the dialog; the task must not move before files are given.
    EXPECT_EQ(ids(controller->todoTasks()), QStringList{s("t1")});

    clearSnack();
    static_cast<QPushButton *>(dialog->completeButton())->click();
    EXPECT_EQ(lastSnack().message, s("Please upload deliverables first"));
    EXPECT_FALSE(lastSnack().success);
    // The refusal leaves the very same dialog open, so the user can add a file and try again.
    EXPECT_EQ(topDialog<AddTaskDeliverableDialog>(), dialog);
    EXPECT_EQ(ids(controller->todoTasks()), QStringList{s("t1")});

    // Uploads into the dialog's own model, which is where the complete button looks for files.
    upload({localFile(s("proof.pdf"), "proof")}, 1, dialog->deliverablesArea()->model());
    // Copied before the click, because the dialog and its area are gone afterwards.
    const QList<TaskFile> files{dialog->deliverablesArea()->entries().at(0)};
    static_cast<QPushButton *>(dialog->completeButton())->click();
    flush();
    EXPECT_EQ(topDialog<AddTaskDeliverableDialog>(), nullptr);
    EXPECT_TRUE(controller->todoTasks().isEmpty());
    ASSERT_EQ(ids(controller->completedTasks()), QStringList{s("t1")});
    EXPECT_EQ(controller->completedTasks().at(0).requiredDeliverables.value_or(QList<TaskFile>()), files);
    // The lists of the controller are checked before this point, the stored copies only after it,
    // when the writes have had time to arrive.
    settle();
    for (const QString &copy : {me, you}) {
        const Document stored = storedTask(copy, s("t1"));
        EXPECT_EQ(stored.data.value(s("status")).toString(), s("completed")) << qPrintable(copy);
        EXPECT_EQ(stored.data.value(s("requiredDeliverables")).toList(), toJson(files));
    }
}

TEST_F(Deliverables, BackWritesNothing)
{
    seedTask(me, taskDoc(s("t1"), s("Lens"), s("inProgress"), 1));
    load();
    auto *dialog = addTaskDeliverableDialog(controller, controller->inProgressTasks().at(0));
    // Reset after loading and opening the dialog, so that only writes caused by the back button
    // are counted.
    counting->resetCounts();
    static_cast<QPushButton *>(dialog->backButton())->click();
    flush();
    EXPECT_EQ(topDialog<AddTaskDeliverableDialog>(), nullptr);
    EXPECT_EQ(ids(controller->inProgressTasks()), QStringList{s("t1")});
    EXPECT_EQ(counting->writes(), 0);
}

// ----- opening a deliverable -----

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

struct OpenCase {
    const char *name;
    const char *url;
    // True when the URL should open in the photo view; the return value, the route and the caught
    // URLs are all checked against it.
    bool image;
};

class DeliverablesOpen : public TasksWindowFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(DeliverablesOpen, ImagesInThePhotoViewOthersInTheSystemHandler)
{
    const OpenCase c = GetParam();
    UrlCatcher catcher;
    // Both schemes used in the table are caught, so no case starts a real viewer or browser.
    for (const char *scheme : {"file", "https"})
        QDesktopServices::setUrlHandler(s(scheme), &catcher, "open");
    const bool shownAsImage = downloadFile(s(c.url), s("name"));
    for (const char *scheme : {"file", "https"})
        QDesktopServices::unsetUrlHandler(s(scheme));
    EXPECT_EQ(shownAsImage, c.image);
    // Checks both directions: an image must lead to the photo view, and any other file must leave
    // the route alone.
    EXPECT_EQ(Navigator::instance().currentRoute() == routes::photoView, c.image);
    // A file goes to one place only: an image must not reach the system handler, and another file
    // must reach it exactly once with its URL unchanged.
    EXPECT_EQ(catcher.opened, c.image ? QList<QUrl>{} : QList<QUrl>{QUrl(s(c.url))});
}

// The ending is taken from the path without regard to case, and the query does not count:
// "plan.png?alt=media&token=1" is an image, while "report.pdf?name=a.png" is not, although the
// whole URL ends in .png.
INSTANTIATE_TEST_SUITE_P(
    Endings, DeliverablesOpen,
    ::testing::Values(OpenCase{"UpperCaseJpg", "file:///data/files/taskDeliverables/x1/PHOTO.JPG", true},
                      OpenCase{"Jpeg", "file:///data/x/shot.jpeg", true},
                      OpenCase{"PngWithQuery", "https://files.example.com/o/plan.png?alt=media&token=1", true},
                      OpenCase{"Pdf", "file:///data/files/taskDeliverables/x2/report.PDF", false},
                      OpenCase{"QueryIsNotTheEnding", "https://files.example.com/o/report.pdf?name=a.png", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

#include "deliverables_test.moc"
