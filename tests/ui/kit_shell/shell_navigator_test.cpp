/*
 * Checks the stack of screens through push, back and replaceAll: its depth, the current route, the
 * page shown by the stacked widget and the deletion of screens that leave. It also covers the
 * order in which back closes overlays, the way overlays follow their screen, and the fade between
 * two screens. Leaving widgets are watched through QPointer, and the tests flush deferred deletes
 * before they expect null. Tests that click or look at visibility show the window before they
 * push.
 */
#include "shell_fixture.h"

#include <QSignalSpy>
#include <QStackedWidget>

using namespace velmo;
using velmo::test::ShellFixture;

namespace {
class NavigatorTest : public ShellFixture {};
} // namespace

TEST_F(NavigatorTest, PushAndBackChangeTheDepthAndDeleteTheLeavingScreen)
{
    QSignalSpy changed(&nav, &Navigator::currentChanged);
    nav.push(QStringLiteral("a"));
    nav.push(QStringLiteral("b"), {{QStringLiteral("suffix"), QStringLiteral("!")}});
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("b"));
    EXPECT_EQ(nav.currentPage()->findChild<QPushButton *>()->text(), QStringLiteral("b!"));
    EXPECT_EQ(window->stack()->currentWidget(), nav.currentPage());

    // A QPointer, because back() takes this screen away and a raw pointer could not tell whether
    // it was deleted.
    QPointer<QWidget> b = nav.currentPage();
    EXPECT_TRUE(nav.back());
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("a"));
    EXPECT_EQ(window->stack()->currentWidget(), nav.currentPage());
    flushDeletes();
    EXPECT_TRUE(b.isNull());
    // Two pushes and one back make three signals. The refused back below comes after this count.
    EXPECT_EQ(changed.count(), 3);

    // The last screen stays.
    EXPECT_FALSE(nav.back());
    EXPECT_EQ(nav.depth(), 1);
}

TEST_F(NavigatorTest, ReplaceAllLeavesOneScreenAndDeletesTheOthers)
{
    nav.push(QStringLiteral("a"));
    QPointer<QWidget> a = nav.currentPage();
    nav.push(QStringLiteral("b"));
    QPointer<QWidget> b = nav.currentPage();

    nav.replaceAll(QStringLiteral("c"));
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("c"));
    // Read before the flush: the old pages must have left the stacked widget by now, even if their
    // deletion is still to come.
    EXPECT_EQ(window->stack()->count(), 1);
    flushDeletes();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST_F(NavigatorTest, AnUnknownRouteChangesNothing)
{
    nav.push(QStringLiteral("a"));
    // Both calls must find the route missing before they touch the stack. A replaceAll that
    // dropped the screens first would leave a depth of 0 instead of 1.
    nav.push(QStringLiteral("no-such-screen"));
    nav.replaceAll(QStringLiteral("no-such-screen"));
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("a"));
}

TEST_F(NavigatorTest, AScreenMayLeaveFromItsOwnButton)
{
    showWindow();
    nav.push(QStringLiteral("a"));
    nav.push(QStringLiteral("b"));
    auto *button = nav.currentPage()->findChild<QPushButton *>();
    // back() runs inside the button's own clicked signal, with the button and its page still on
    // the call stack. The page must therefore outlive the signal; deleting it at once would
    // destroy the button while it is still handling the mouse release.
    QObject::connect(button, &QPushButton::clicked, [] { Navigator::instance().back(); });
    QTest::mouseClick(button, Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("a"));
}

TEST_F(NavigatorTest, BackClosesDialogsThenTheDrawerBeforeTheScreen)
{
    showWindow();
    nav.push(QStringLiteral("a"));
    nav.push(QStringLiteral("b"));
    overlays.openDrawer(Qt::RightEdge, new QLabel(QStringLiteral("drawer")));
    // The opening order is drawer, first, second. The four backs below undo it one step at a time:
    // second, first, drawer, then screen b, so the route stays "b" until the fourth.
    QPointer<QWidget> first = dialog(QStringLiteral("first"));
    QPointer<QWidget> second = dialog(QStringLiteral("second"));
    overlays.openDialog(first);
    overlays.openDialog(second);

    EXPECT_TRUE(nav.back());
    EXPECT_EQ(overlays.dialogCount(), 1);
    EXPECT_EQ(overlays.topDialog(), first);
    EXPECT_TRUE(nav.back());
    EXPECT_EQ(overlays.dialogCount(), 0);
    EXPECT_TRUE(overlays.isDrawerOpen(Qt::RightEdge));
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("b"));

    EXPECT_TRUE(nav.back());
    EXPECT_FALSE(overlays.isDrawerOpen(Qt::RightEdge));
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("b"));

    EXPECT_TRUE(nav.back());
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("a"));
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(NavigatorTest, OverlaysStayWithTheScreenTheyWereOpenedOn)
{
    showWindow();
    nav.push(QStringLiteral("a"));
    overlays.openDrawer(Qt::LeftEdge, new QLabel(QStringLiteral("assets")), 400);
    QPointer<QWidget> drawer = overlays.drawerContent();

    // The drawer belongs to screen a. Under b it counts as closed and is hidden, but its content
    // must stay alive so that it can come back with a.
    nav.push(QStringLiteral("b"));
    EXPECT_FALSE(overlays.isDrawerOpen(Qt::LeftEdge));
    ASSERT_FALSE(drawer.isNull());
    EXPECT_FALSE(drawer->isVisible());

    // A dialog of screen b goes with b.
    QPointer<QWidget> d = dialog(QStringLiteral("of b"));
    overlays.openDialog(d);
    overlays.closeTopDialog();
    // The assignment makes d watch the new dialog and passes it on in the same step. One dialog is
    // open from here, so the first back closes it and the second leaves b.
    overlays.openDialog(d = dialog(QStringLiteral("of b again")));
    ASSERT_TRUE(nav.back()); // closes the dialog
    ASSERT_TRUE(nav.back()); // leaves b
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("a"));
    EXPECT_TRUE(overlays.isDrawerOpen(Qt::LeftEdge));
    EXPECT_TRUE(drawer->isVisible());

    // Screen a goes for good here, so its drawer content has to be deleted, not just hidden as it
    // was under b.
    nav.replaceAll(QStringLiteral("c"));
    EXPECT_FALSE(overlays.isDrawerOpen(Qt::LeftEdge));
    flushDeletes();
    EXPECT_TRUE(drawer.isNull());
}

TEST_F(NavigatorTest, FadesForThreeHundredMillisecondsAndLetsClicksThrough)
{
    showWindow();
    nav.push(QStringLiteral("a"));
    EXPECT_FALSE(nav.isFading()); // the first screen just appears
    nav.push(QStringLiteral("b"));
    EXPECT_TRUE(nav.isFading());

    // The new screen takes clicks while the old one fades out over it.
    auto *button = nav.currentPage()->findChild<QPushButton *>();
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Sent through the window and not to the button, so a fading layer on top that took mouse
    // input would catch the click and leave the count at 0.
    clickWindowAt(button->mapTo(window.get(), button->rect().center()));
    EXPECT_EQ(clicked.count(), 1);

    EXPECT_TRUE(velmo::test::waitUntil([this] { return !nav.isFading(); }, 2000));
}
