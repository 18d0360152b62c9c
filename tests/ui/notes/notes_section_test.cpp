// The notes section as a person uses it: the composer's check, sending with the
// keyboard, attaching by dropping files, searching and filtering the list.
#include "controllers/notes_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "core/store_test_fixture.h"
#include "files/local_file_store.h"
#include "models/note_files.h"
#include "kit/icon_button.h"
#include "notes/comment_box.h"
#include "notes/comment_text_field.h"
#include "notes/file_preview_strip.h"
#include "notes/file_preview_tile.h"
#include "notes/note_layout.h"
#include "notes/notes_list_model.h"
#include "notes/notes_list_view.h"
#include "notes/notes_search_row.h"
#include "notes/notes_section.h"
#include "state/platform.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/project_seed.h"
#include "support/scripted_changes.h"
#include "values/paths.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace velmo;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

// Puts a real notes section in a shown window, backed by the harness's store and a file store in
// the harness's folder, and drives it with key presses, drops and menu actions. SetUp builds the
// services first, then the controllers, then the widgets. A test that needs existing notes writes
// them straight to the store and loads them with getProjectComments. Checks then read the widgets,
// the list model and the controller. TearDown waits for running writes and takes things apart from
// the window inwards.
class NotesSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service locator is one shared instance, so it is emptied here and again in TearDown.
        // Otherwise findOrCreate could hand this test a controller left by an earlier one, bound
        // to that test's store.
        resetServices();
        files = std::make_shared<LocalFileStore>(harness.dir.filePath(u"files"_s), 4096);
        auto p = std::make_shared<Platform>();
        p->store = harness.store;
        p->files = files;
        // The platform is registered before the first findOrCreate, so a controller that looks it
        // up while being built gets this test's store and files.
        ServiceLocator::instance().put(p, true);
        profile = ServiceLocator::instance().findOrCreate<ProfileController>();
        // The name matters as much as the uid: a profile without one leaves the section showing
        // its busy state, with no composer to type in.
        profile->showUser(User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, me}}));
        projects = ServiceLocator::instance().findOrCreate<ProjectController>();
        projects->pointAt(u"dep"_s, u"proj"_s, me);
        seedMembers(*projects, *harness.store, {{{u"uid"_s, me}, {u"username"_s, u"Mia"_s}}});
        notes = std::make_shared<NotesController>(projects, profile);
        window = std::make_unique<QWidget>();
        window->resize(560, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the section, through the parent given here and the layout. The raw
        // pointer is therefore valid only until TearDown resets the window.
        section = new NotesSection(notes, profile, window.get());
        layout->addWidget(section);
        window->show();
        // Focus and visibility checks depend on a window that is really on screen. A failure here
        // is fatal, so the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Posting goes on in the background after a test's last check. Waiting up to 20 seconds
        // for both the post and its pending writes keeps them from running on into the teardown of
        // the store and its folder.
        if (notes) {
            EXPECT_TRUE(waitUntil([this] { return !notes->posting()() && notes->pendingWrites() == 0; }, 20000));
        }
        // The widgets go first, while the controllers they were given still exist. Sending the
        // deferred deletes then finishes off objects that called deleteLater, which would
        // otherwise wait for an event loop this test no longer runs.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        notes.reset();
        resetServices();
    }

    // Writes the file under "desktop", apart from the "files" folder of the file store, so a
    // source file is never mistaken for an uploaded one. The QFile closes on return, so the
    // contents are on disk before the caller uses the path. The open is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    QString localFile(const QString &name, const QByteArray &contents)
    {
        const QString path = harness.dir.filePath(u"desktop/"_s + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return path;
    }
    // Adds a note by Yuri directly to the store, past the controller, as if it had been posted
    // elsewhere. The time is chosen by the caller, which lets tests fix the order and the dates
    // shown. The files map goes from file name to address and is left unset on the comment when
    // empty.
    void seedNote(const QString &type, const QString &text, const QDateTime &at, const QVariantMap &files = {})
    {
        Comment c;
        c.type = type;
        c.comment = text;
        c.username = u"Yuri"_s;
        c.createdAt = at;
        if (!files.isEmpty())
            c.fileNameAndDownloadUrl = files;
        runTask(harness.store->add(paths::comments(me, u"dep"_s, u"proj"_s), c.toJson()));
    }
    // Counts the rows of the list's model, which leaves out notes hidden by the search or the
    // filter; it is not the number of notes in the project.
    int shownRows() const { return section->list()->notesModel()->rowCount(); }
    CommentTextField *field() const { return section->composer()->field(); }

    // A drag of this data entering the widget and dropped on it, as the window system delivers them.
    bool dragOnto(QWidget *target, QMimeData *data, bool drop)
    {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Stopping after the enter event leaves the drag hovering, so a test can look at that
        // state before it sends the drop itself.
        if (!drop)
            return enter.isAccepted();
        // The drop is sent even if the enter event was refused, so a refusal test exercises both
        // handlers. The result is true only when both events were accepted.
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        return enter.isAccepted() && dropEvent.isAccepted();
    }

    const QString me = u"me"_s;
    // Declared before the file store and the controllers, so it is destroyed after them: members
    // go in reverse order, and those objects work on its store and folder.
    StoreHarness harness;
    std::shared_ptr<LocalFileStore> files;
    std::shared_ptr<ProfileController> profile;
    std::shared_ptr<ProjectController> projects;
    std::shared_ptr<NotesController> notes;
    std::unique_ptr<QWidget> window;
    NotesSection *section = nullptr;
};

TEST_F(NotesSectionTest, EmptyProjectInvitesTheFirstNote)
{
    // Loading first makes the empty list a known result, so the text checked next is the one for a
    // project without notes.
    runTask(notes->getProjectComments());
    EXPECT_EQ(section->listStateText(), u"Add comments here"_s);
    EXPECT_EQ(field()->placeholderText(), u"Add Comment..."_s);
    EXPECT_EQ(field()->accessibleName(), u"Add Comment..."_s);
    EXPECT_EQ(section->composer()->attachButton()->accessibleName(), u"Attach files"_s);
    EXPECT_EQ(section->composer()->sendButton()->accessibleName(), u"Send note"_s);
    EXPECT_EQ(section->searchRow()->filterButton()->toolTip(), u"Filter notes"_s);
}

// Shows the user again without a name, then with one. The section has to follow the profile while
// it is open, in both directions, without being rebuilt.
TEST_F(NotesSectionTest, WithoutTheAuthorsNameOnlyTheBusyIndicatorShows)
{
    profile->showUser(User::fromMap({{u"uid"_s, me}}));
    EXPECT_TRUE(section->isWaitingForProfile());
    profile->showUser(User::fromMap({{u"name"_s, u"Mia"_s}, {u"uid"_s, me}}));
    EXPECT_FALSE(section->isWaitingForProfile());
}

// Four characters are one short of the minimum of five. A refused send must lose nothing, so the
// typed text stays in the field and no note is created.
TEST_F(NotesSectionTest, TooShortTextIsRefusedWithTheCheckMessage)
{
    field()->setFocus();
    QTest::keyClicks(field(), u"abcd"_s);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(section->composer()->errorText(), u"Comment must contain at least 5 characters"_s);
    EXPECT_TRUE(notes->comments().isEmpty());
    EXPECT_EQ(field()->toPlainText(), u"abcd"_s);
    // Typing on until the text passes takes the message away.
    QTest::keyClicks(field(), u"e"_s);
    EXPECT_EQ(section->composer()->errorText(), QString());
}

// The length check counts blanks: one, two letters and two more make five, so no message appears.
// The text still yields no note, and the field is cleared as after a normal send. The clearing is
// waited for because it need not happen within the key press.
TEST_F(NotesSectionTest, FiveCharactersWithBlanksPostNothingButEmptyTheField)
{
    field()->setFocus();
    QTest::keyClicks(field(), u" ab  "_s);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(section->composer()->errorText(), QString());
    ASSERT_TRUE(waitUntil([&] { return field()->toPlainText().isEmpty(); }));
    EXPECT_TRUE(notes->comments().isEmpty());
}

TEST_F(NotesSectionTest, ShiftEnterAddsALineAndEnterSends)
{
    runTask(notes->getProjectComments());
    field()->setFocus();
    QTest::keyClicks(field(), u"First line"_s);
    // The cursor is put at the start on purpose. A break inserted at the cursor would give an
    // empty line followed by "secondFirst line"; the expected text shows that Shift+Enter adds the
    // line at the end and typing goes on there.
    field()->moveCursor(QTextCursor::Start);
    QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field(), u"second"_s);
    EXPECT_EQ(field()->toPlainText(), u"First line\nsecond"_s);
    QTest::keyClick(field(), Qt::Key_Return);
    // Checked straight after the key press, without waiting: the note must appear in the list at
    // once, while only the clearing of the field may come later.
    ASSERT_EQ(notes->comments().size(), 1);
    EXPECT_EQ(notes->comments().at(0).comment, u"First line\nsecond"_s);
    EXPECT_EQ(shownRows(), 1);
    ASSERT_TRUE(waitUntil([&] { return field()->toPlainText().isEmpty(); }));
}

TEST_F(NotesSectionTest, DroppedFilesBecomePreviewsThatCanBeClosed)
{
    const QStringList paths{localFile(u"a.pdf"_s, "a"), localFile(u"b.txt"_s, "b"), localFile(u"c.csv"_s, "c")};
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    // A web link in the same drag is left out.
    urls.append(QUrl(u"https://example.com/page.html"_s));
    data->setUrls(urls);
    // The events only point to the mime data and do not take it over, so the test owns it and
    // keeps it alive until the drop has been handled.
    std::unique_ptr<QMimeData> owned(data);

    // Only the enter event is sent here, to see the veil while the files hover. The drop is then
    // sent by hand, since a second call to the helper would start a new drag.
    ASSERT_TRUE(dragOnto(section, data, false));
    EXPECT_TRUE(section->isDragging());
    EXPECT_TRUE(section->veil()->isVisible());
    QDropEvent drop(QPointF(section->rect().center()), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(section, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(section->isDragging());
    EXPECT_FALSE(section->veil()->isVisible());
    // The attached paths keep the order of the drag, and the link at its end adds no entry.
    EXPECT_EQ(notes->commentFiles().value(), paths);

    FilePreviewStrip *strip = section->composer()->previews();
    EXPECT_TRUE(strip->isVisible());
    QList<FilePreviewTile *> tiles = strip->findChildren<FilePreviewTile *>();
    ASSERT_EQ(tiles.size(), 3);
    // The tile is found by its path, so the test does not depend on the order in which
    // findChildren returns the tiles.
    FilePreviewTile *second = nullptr;
    for (FilePreviewTile *t : tiles)
        if (t->path() == paths.at(1))
            second = t;
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->showsPicture());
    EXPECT_EQ(second->closeButton()->accessibleName(), u"Remove b.txt"_s);
    QTest::mouseClick(second->closeButton(), Qt::LeftButton);
    // Closing the middle tile must remove just that path and leave the other two in order;
    // removing by a wrong index would show up here.
    EXPECT_EQ(notes->commentFiles().value(), (QStringList{paths.at(0), paths.at(2)}));
}

// Both drags are refused at the enter and at the drop. The second carries a link whose address
// ends in .pdf, which shows that a file-like name is not enough: the address must be a local file.
TEST_F(NotesSectionTest, DroppedTextIsIgnored)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(u"just some text"_s);
    EXPECT_FALSE(dragOnto(section, data.get(), true));
    EXPECT_FALSE(section->isDragging());
    EXPECT_FALSE(section->veil()->isVisible());
    EXPECT_TRUE(notes->commentFiles().isEmpty());

    auto link = std::make_unique<QMimeData>();
    link->setUrls({QUrl(u"https://example.com/a.pdf"_s)});
    EXPECT_FALSE(dragOnto(section, link.get(), true));
    EXPECT_TRUE(notes->commentFiles().isEmpty());
}

TEST_F(NotesSectionTest, FilesDroppedOnTheTextFieldAreAttachedToo)
{
    const QString path = localFile(u"drawing.png"_s, "png");
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    // A scrolling text widget receives drags on its viewport, so that is the target. The text must
    // stay empty, because a text widget's usual handling of dropped addresses is to insert them as
    // text.
    ASSERT_TRUE(dragOnto(field()->viewport(), data.get(), true));
    EXPECT_EQ(notes->commentFiles().value(), QStringList{path});
    EXPECT_TRUE(field()->toPlainText().isEmpty());
}

TEST_F(NotesSectionTest, SearchingShowsMatchesWhateverTheFilter)
{
    // Two notes are of type text and one is of type file, while "lens" occurs in one of each. The
    // type filter and the search therefore pick different sets, and the row counts tell which one
    // is in force.
    const QDateTime t(QDate(2030, 3, 7), QTime(9, 0));
    seedNote(u"text"_s, u"Lens polished"_s, t);
    seedNote(u"file"_s, u"lens drawings"_s, t.addSecs(60), {{u"d.pdf"_s, u"file:///nowhere/d.pdf"_s}});
    seedNote(u"text"_s, u"Meeting moved"_s, t.addSecs(120));
    runTask(notes->getProjectComments());
    ASSERT_EQ(shownRows(), 3);

    // The filter menu: "Text only".
    QMenu *menu = section->searchRow()->filterMenu();
    QStringList labels;
    for (QAction *a : menu->actions())
        labels.append(a->text());
    // The labels are checked before the actions are triggered by position, so a reordered menu
    // fails here and not with a puzzling row count.
    EXPECT_EQ(labels, (QStringList{u"All notes"_s, u"Text only"_s, u"Media only"_s}));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(shownRows(), 2);
    menu->actions().at(2)->trigger();
    EXPECT_EQ(shownRows(), 1);

    QLineEdit *search = section->searchRow()->field();
    // "Media only" is still chosen and alone would leave one row. Two rows mean that the search
    // covers all notes and ignores case; clearing it brings the filter's single row back.
    QTest::keyClicks(search, u"LENS"_s);
    EXPECT_EQ(shownRows(), 2);
    search->clear();
    EXPECT_EQ(shownRows(), 1);
}

TEST_F(NotesSectionTest, TodaysNotesShowNoDate)
{
    const QDate today(2030, 3, 7);
    // The model's idea of today is fixed, so the result does not depend on the day the test runs.
    // A note from 7 March 2030 then has an empty date, and one from the day before shows
    // 03/06/2030.
    section->list()->notesModel()->setToday(today);
    seedNote(u"text"_s, u"Earlier"_s, QDateTime(today.addDays(-1), QTime(17, 45)));
    seedNote(u"text"_s, u"Now"_s, QDateTime(today, QTime(8, 5)));
    runTask(notes->getProjectComments());
    NotesListModel *model = section->list()->notesModel();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->card(0).date, u"03/06/2030"_s);
    // The hour is in 24-hour form and still carries AM or PM, without a leading zero: 17:45 gives
    // "17:45 PM" and 8:05 gives "8:05 AM".
    EXPECT_EQ(model->card(0).time, u"17:45 PM"_s);
    EXPECT_EQ(model->card(1).date, QString());
    EXPECT_EQ(model->card(1).time, u"8:05 AM"_s);
}

TEST_F(NotesSectionTest, UploadingFileShowsItsTileUntilItsAddressArrives)
{
    runTask(notes->getProjectComments());
    // The size is 64 times the 4096 handed to the file store in SetUp, 262,144 bytes, so that the
    // upload reports progress while it runs.
    const QString big = localFile(u"scan.pdf"_s, QByteArray(64 * 4096, 's'));
    notes->attachFiles({big});
    bool sawUploading = false;
    NotesListModel *model = section->list()->notesModel();
    QObject::connect(notes.get(), &NotesController::noteChanged, section, [&] {});
    // The uploading state is short-lived, so it is caught from inside the progress callbacks. The
    // flag stays set once a callback sees the note's only file on its card with no address yet.
    notes->commentFileProgress().observe(section, [&] {
        if (model->rowCount() == 1 && model->card(0).files.size() == 1 && model->card(0).files.first().url.isEmpty())
            sawUploading = true;
    });
    field()->setPlainText(u"The scan"_s);
    section->composer()->send();
    ASSERT_TRUE(waitUntil([&] { return !notes->posting()(); }, 20000));
    EXPECT_TRUE(sawUploading);
    // Still one row: the card shown during the upload has received its address, and no second card
    // was added for the finished note.
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_EQ(model->card(0).files.size(), 1);
    EXPECT_FALSE(model->card(0).files.first().url.isEmpty());
    EXPECT_EQ(model->card(0).files.first().picture, FilePicture::Pdf);
}

} // namespace

namespace {

// A file note read from the store (not posted in this run) learns each file's
// size from the store once its tile is drawn.
TEST_F(NotesSectionTest, StoredFileNoteShowsTheFileSize)
{
    const QString path = localFile(u"minutes.docx"_s, QByteArray(5 * 1024 + 300, 'm'));
    // The file goes directly into the file store, so the notes controller has not seen it and
    // cannot know its size from posting. The upload object is kept because its object name is
    // needed for the address.
    std::unique_ptr<FileUpload> upload(files->upload(u"files"_s, path, u"minutes.docx"_s));
    runTask(upload->done());
    const QString url = runTask(files->downloadUrl(upload->objectName())).toString();
    seedNote(u"file"_s, u"Minutes of Monday"_s, QDateTime(QDate(2030, 3, 6), QTime(9, 0)),
             {{u"minutes.docx"_s, url}});
    runTask(notes->getProjectComments());
    // Sizes are kept by download address and arrive some time after loading, so the test waits for
    // the entry before reading it.
    ASSERT_TRUE(waitUntil([&] { return notes->fileSizes().contains(url); }, 20000));
    EXPECT_EQ(notes->fileSizes().get(url), 5 * 1024 + 300);
    // 5 * 1024 + 300 is 5420 bytes; divided by 1024 that is about 5.29, shown with one decimal as
    // 5.3 KB.
    EXPECT_EQ(humanReadableSize(notes->fileSizes().get(url)), u"5.3 KB"_s);
}

TEST_F(NotesSectionTest, ANoteFromElsewhereKeepsTheTextBeingTypedAndTheScroll)
{
    // Forty notes, one second apart, make the list taller than its view. The later one is stamped
    // 100 seconds after the base, past the last seeded note at 39 seconds, so it belongs at the
    // end.
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    for (int i = 0; i < 40; ++i)
        seedNote(u"text"_s, u"Note %1, long enough to take a line or two of the list"_s.arg(i), base.addSecs(i));
    runTask(notes->getProjectComments());
    // SetUp creates this controller outside the locator. It is registered before the scripted
    // change, so code that looks it up there gets the instance the section shows.
    ServiceLocator::instance().put(notes);
    ScriptedChanges changes;
    NotesListView *list = section->list();
    ASSERT_TRUE(waitUntil([&] { return list->verticalScrollBar()->maximum() > 0; }));
    // Halfway down, a jump to either end would change the value, so both kinds of unwanted
    // scrolling are noticed.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int scrolled = list->verticalScrollBar()->value();
    field()->setFocus();
    QTest::keyClicks(field(), u"Half a thought"_s);

    changes.written(paths::comments(me, u"dep"_s, u"proj"_s).document(u"fromYuri"_s),
                    {{u"type"_s, u"text"_s},
                     {u"comment"_s, u"Posted on another desktop"_s},
                     {u"username"_s, u"Yuri"_s},
                     {u"createdAt"_s, base.addSecs(100)}});
    EXPECT_EQ(shownRows(), 41);
    // Layout work may still be queued after the new row appears. Running it first means that a
    // scroll jump it causes is seen by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(field()->toPlainText(), u"Half a thought"_s);
    EXPECT_TRUE(field()->hasFocus());
}

} // namespace
