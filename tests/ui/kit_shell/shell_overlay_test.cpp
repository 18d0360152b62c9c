/*
 * Exercises dialogs, edge drawers and snack bars on a shown window with one screen. The button of
 * that screen serves as a probe: a click sent to the window at its centre reaches it only if
 * nothing above takes the click. Closing is checked in two stages, the host's own state right
 * after the call and the deletion of the widgets after a flush. Positions are compared in the
 * coordinates of the window's content, so they hold however deeply the host nests a dialog.
 */
#include "shell_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>

using namespace velmo;
using velmo::test::ShellFixture;

namespace {

class OverlayTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Shown before the push, since focus, visibility and clicks through the native window need
        // an exposed window.
        showWindow();
        nav.push(QStringLiteral("a"));
        pageButton = nav.currentPage()->findChild<QPushButton *>();
    }
    // Worked out afresh on each call because the button moves with the layout, and in window
    // coordinates because clickWindowAt takes those.
    QPoint pageButtonCentre() const { return pageButton->mapTo(window.get(), pageButton->rect().center()); }
    QPushButton *pageButton = nullptr;
};

} // namespace

TEST_F(OverlayTest, DialogsStackCentredAndEscapeClosesTheTopOne)
{
    QSignalSpy changed(&overlays, &OverlayHost::dialogsChanged);
    QPointer<QWidget> first = dialog(QStringLiteral("First"), {500, 400});
    QPointer<QWidget> second = dialog(QStringLiteral("Second"), {300, 200});
    overlays.openDialog(first);
    overlays.openDialog(second);
    EXPECT_EQ(overlays.dialogCount(), 2);
    EXPECT_EQ(overlays.topDialog(), second);
    // dialog() sets only the window title, so the accessible name has to come from the host.
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Second"));

    // mapTo gives the place within the content whatever parents lie between. In a content of 1200
    // x 1000 the 300 x 200 dialog starts at (450, 400), and both centres come to (599, 499)
    // because QRect::center rounds down.
    const QRect shown(second->mapTo(window->content(), QPoint()), second->size());
    EXPECT_EQ(shown.center(), window->content()->rect().center());
    // The focus moved into the top dialog.
    EXPECT_TRUE(second->isAncestorOf(QApplication::focusWidget()));

    // The key goes to the button inside the dialog, so Escape must work from a child that has the
    // focus. Afterwards the focus has to land in the dialog below, not on the screen.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(overlays.dialogCount(), 1);
    EXPECT_EQ(overlays.topDialog(), first);
    EXPECT_TRUE(first->isAncestorOf(QApplication::focusWidget()));
    flushDeletes();
    EXPECT_TRUE(second.isNull());
    // Two openings and one closing give at least three signals; the host may send more.
    EXPECT_GE(changed.count(), 3);
}

TEST_F(OverlayTest, TheBarrierSwallowsClicksMeantForTheScreen)
{
    QSignalSpy clicked(pageButton, &QPushButton::clicked);
    overlays.openDialog(dialog(QStringLiteral("Modal"), {200, 100}));
    clickWindowAt(QPoint(10, 10));
    clickWindowAt(pageButtonCentre());
    EXPECT_EQ(clicked.count(), 0);
    // Neither click closed the dialog: its barrier only blocks, unlike the drawer's, which closes
    // the drawer.
    EXPECT_EQ(overlays.dialogCount(), 1);

    // There is no flush before the next click, so the barrier must stop taking input as soon as
    // this call returns.
    overlays.closeTopDialog();
    clickWindowAt(pageButtonCentre());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(OverlayTest, TabStaysInsideTheDialog)
{
    auto *d = new QWidget;
    d->setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QVBoxLayout(d);
    auto *name = new QLineEdit;
    auto *mail = new QLineEdit;
    layout->addWidget(name);
    layout->addWidget(mail);
    overlays.openDialog(d);
    EXPECT_EQ(QApplication::focusWidget(), name);
    // With two fields the five Tabs go mail, name, mail, name, mail. That passes the end of the
    // chain twice, where the focus could escape to the screen behind.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(d->isAncestorOf(QApplication::focusWidget()));
    }
}

TEST_F(OverlayTest, ADialogDeletedByItsOwnerLeavesNoBarrier)
{
    QSignalSpy clicked(pageButton, &QPushButton::clicked);
    QWidget *d = dialog(QStringLiteral("Gone"));
    overlays.openDialog(d);
    // Deleted without telling the host, which must notice by itself and drop the dialog from its
    // count before the next line, with no event loop in between.
    delete d;
    EXPECT_EQ(overlays.dialogCount(), 0);
    flushDeletes();
    clickWindowAt(pageButtonCentre());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(OverlayTest, ADialogThatClosesItselfTakesItsBarrierAlong)
{
    QWidget *plain = dialog(QStringLiteral("Plain"));
    auto *closeButton = plain->findChild<QPushButton *>();
    // Neither dialog in this test is closed through the host: this one goes by QWidget::close, the
    // QDialog by its own reject.
    QObject::connect(closeButton, &QPushButton::clicked, plain, &QWidget::close);
    overlays.openDialog(plain);
    auto *qdialog = new QDialog;
    qdialog->setWindowTitle(QStringLiteral("Question"));
    qdialog->setFixedSize(300, 200);
    QSignalSpy rejected(qdialog, &QDialog::rejected);
    overlays.openDialog(qdialog);
    ASSERT_EQ(overlays.dialogCount(), 2);
    // A QDialog is a top-level window by default, so the host has to turn it into a plain child
    // for it to lie inside the main window.
    EXPECT_FALSE(qdialog->isWindow());

    qdialog->setFocus();
    QTest::keyClick(qdialog, Qt::Key_Escape);
    // One Escape must close one dialog. If the host handled the key as well, the plain dialog
    // underneath would go too.
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(overlays.dialogCount(), 1);
    EXPECT_EQ(overlays.topDialog(), plain);

    QTest::mouseClick(closeButton, Qt::LeftButton);
    EXPECT_EQ(overlays.dialogCount(), 0);
    flushDeletes();
    QSignalSpy clicked(pageButton, &QPushButton::clicked);
    clickWindowAt(pageButtonCentre());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(OverlayTest, AClickOnTheDrawerBarrierClosesItButAClickInsideDoesNot)
{
    QSignalSpy changed(&overlays, &OverlayHost::drawerChanged);
    auto *content = new QPushButton(QStringLiteral("inside"));
    QSignalSpy insideClicked(content, &QPushButton::clicked);
    overlays.openDrawer(Qt::RightEdge, content, 500);
    ASSERT_TRUE(overlays.isDrawerOpen(Qt::RightEdge));
    EXPECT_FALSE(overlays.isDrawerOpen(Qt::LeftEdge));
    // Slid in at the right edge, 500 wide, full height.
    ASSERT_TRUE(velmo::test::waitUntil([&] {
        // With a content of 1200 x 1000 this is x 700, y 0, 500 wide and 1000 high. It is polled
        // because the drawer takes time to slide in.
        return content->geometry() == QRect(window->content()->width() - 500, 0, 500, window->content()->height());
    }));

    clickWindowAt(content->mapTo(window.get(), content->rect().center()));
    EXPECT_EQ(insideClicked.count(), 1);
    EXPECT_TRUE(overlays.isDrawerOpen(Qt::RightEdge));

    QSignalSpy pageClicked(pageButton, &QPushButton::clicked);
    // An x of 20 is far left of the drawer, so the click lands on the barrier. It closes the
    // drawer but is used up by that and must not reach the screen.
    clickWindowAt(QPoint(20, window->height() / 2));
    EXPECT_FALSE(overlays.isDrawerOpen(Qt::RightEdge));
    EXPECT_EQ(pageClicked.count(), 0);
    // One signal for opening and one for closing.
    EXPECT_EQ(changed.count(), 2);

    QPointer<QWidget> gone = content;
    // The content may be deleted later than the drawer closes, so each poll flushes deferred
    // deletes before it looks.
    EXPECT_TRUE(velmo::test::waitUntil([&] {
        flushDeletes();
        return gone.isNull();
    }));
}

TEST_F(OverlayTest, OverlaysFollowTheWindowSize)
{
    QWidget *d = dialog(QStringLiteral("Centred"));
    overlays.openDialog(d);
    auto *drawer = new QLabel(QStringLiteral("left"));
    overlays.openDrawer(Qt::LeftEdge, drawer, 300);
    auto *snack = new QLabel(QStringLiteral("Saved"));
    snack->setMinimumHeight(60);
    overlays.showSnackBar(snack);

    // All three overlays are open before the resize, so the checks below test how they follow it
    // and not how they were first placed. At a width of 1600 the layout is not scaled, and the
    // content has the window's own size.
    window->resize(1600, 1100);
    QCoreApplication::processEvents();
    const QWidget *content = window->content();
    ASSERT_EQ(content->size(), QSize(1600, 1100));
    EXPECT_EQ(QRect(d->mapTo(content, QPoint()), d->size()).center(), content->rect().center());
    EXPECT_TRUE(velmo::test::waitUntil([&] { return drawer->geometry() == QRect(0, 0, 300, 1100); }));
    EXPECT_EQ(snack->width(), 600);
    // A 600 wide bar in 1600 starts at 500, and both centres come to 799. Its bottom must stay
    // below 1100 because the last row of the content is 1099.
    EXPECT_EQ(snack->geometry().center().x(), content->rect().center().x());
    EXPECT_GT(snack->geometry().bottom(), 1000);
    EXPECT_LT(snack->geometry().bottom(), 1100);
}

TEST_F(OverlayTest, SnackBarsShowAboveDialogsAndLeaveAfterTheirTime)
{
    overlays.openDialog(dialog(QStringLiteral("Under")));
    QPointer<QWidget> first = new QLabel(QStringLiteral("first"));
    // 5000 ms is long enough that the first bar is still due to be shown when the second takes its
    // place.
    overlays.showSnackBar(first, 5000);
    QPointer<QWidget> second = new QLabel(QStringLiteral("second"));
    overlays.showSnackBar(second, 50);
    // The newer one replaces the one shown.
    EXPECT_EQ(overlays.currentSnackBar(), second);
    // childAt returns the topmost visible child, so this fails if the dialog or its barrier covers
    // the bar.
    EXPECT_EQ(window->content()->childAt(second->geometry().center()), second.data());
    EXPECT_TRUE(velmo::test::waitUntil([&] {
        flushDeletes();
        return first.isNull() && second.isNull();
    }));
    EXPECT_EQ(overlays.currentSnackBar(), nullptr);
    EXPECT_EQ(overlays.dialogCount(), 1);
}
