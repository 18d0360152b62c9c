/*
 * Checks the main window: its frameless start and maximising, the scaling of its layout on very
 * wide windows, and the grips at its edges. The width rule and the grip arithmetic are static
 * functions, tested with tables of values and no window, while the other tests drive a real one.
 * In the scaled tests a point is mapped from its widget to the content and then multiplied by the
 * scale factor to get window coordinates. Events are processed after each resize, so that content
 * and factor are current before points are taken.
 */
#include "shell/resize_grip.h"
#include "shell/scaled_container.h"
#include "shell_fixture.h"
#include "startup/my_custom_scroll_behavior.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QScroller>
#include <QScreen>
#include <QSignalSpy>

using namespace velmo;
using velmo::test::ShellFixture;

namespace {
class MainWindowTest : public ShellFixture {};
} // namespace

TEST_F(MainWindowTest, IsOneFramelessWindowCalledVelmo)
{
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmo"));
}

TEST_F(MainWindowTest, OpensAtTwelveHundredByThousandCentredThenMaximises)
{
    // A second window, because SetUp has already sized the fixture's own; here the size must come
    // from shapeAndShow.
    auto fresh = std::make_unique<MainWindow>();
    // The 50 ms put off the maximising. The checks down to isMaximized do not run the event loop
    // themselves, so they still see the normal size.
    fresh->shapeAndShow(std::chrono::milliseconds(50));
    EXPECT_EQ(fresh->minimumSize(), QSize(1200, 1000));
    EXPECT_EQ(fresh->size(), QSize(1200, 1000));
    EXPECT_TRUE(fresh->isVisible());
    const QRect screen = fresh->screen()->availableGeometry();
    // Two pixels of slack cover the rounding when both centres are halved.
    EXPECT_LE((fresh->geometry().center() - screen.center()).manhattanLength(), 2);
    EXPECT_FALSE(fresh->isMaximized());
    EXPECT_TRUE(velmo::test::waitUntil([&] { return fresh->isMaximized(); }, 3000));

    // It cannot be made smaller than its minimum.
    fresh->showNormal();
    fresh->resize(800, 600);
    EXPECT_GE(fresh->width(), 1200);
    EXPECT_GE(fresh->height(), 1000);
}

struct WidthCase {
    int realWidth;
    int layoutWidth;
};

class LayoutWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(LayoutWidth, FollowsTheBreakpoints)
{
    // Between 1200 and 2460 the layout is as wide as the window, and beyond that it stays at 2460.
    // Lower down the width is held at the start of its band: 999 gives 800 and 1199 gives 1000,
    // while 799 is kept. The values 2459, 2460 and 2461 surround the upper edge, where a wrong
    // comparison would show.
    EXPECT_EQ(ScaledContainer::layoutWidthFor(GetParam().realWidth), GetParam().layoutWidth);
}

INSTANTIATE_TEST_SUITE_P(Breakpoints, LayoutWidth,
                         ::testing::Values(WidthCase{1200, 1200}, WidthCase{1500, 1500}, WidthCase{1920, 1920},
                                           WidthCase{2459, 2459}, WidthCase{2460, 2460}, WidthCase{2461, 2460},
                                           WidthCase{3840, 2460}, WidthCase{5120, 2460},
                                           // Narrower than any window of ours, kept for completeness.
                                           WidthCase{400, 400}, WidthCase{799, 799}, WidthCase{800, 800},
                                           WidthCase{999, 800}, WidthCase{1000, 1000}, WidthCase{1199, 1000}));

TEST_F(MainWindowTest, ScalesTheLayoutAboveTheWidestBreakpointAndInputStillWorks)
{
    showWindow();
    nav.push(QStringLiteral("a"));
    auto *button = nav.currentPage()->findChild<QPushButton *>();
    auto *field = new QLineEdit(nav.currentPage());
    nav.currentPage()->layout()->addWidget(field);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy resized(window->scaler(), &ScaledContainer::layoutSizeChanged);

    window->resize(3840, 2160);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->scaler()->isScaling());
    // The height shrinks by the same factor as the width: 2160 * 2460 / 3840 = 1383.75, rounded to
    // 1384.
    EXPECT_EQ(window->layoutSize(), QSize(2460, 1384));
    EXPECT_EQ(window->content()->size(), QSize(2460, 1384));
    // Both lookups start from a widget deep in the page and must still find the window while the
    // content is being scaled.
    EXPECT_EQ(MainWindow::layoutSizeFor(button), QSize(2460, 1384));
    EXPECT_EQ(MainWindow::of(button), window.get());
    EXPECT_DOUBLE_EQ(window->scaler()->scaleFactor(), 3840.0 / 2460.0);
    EXPECT_GE(resized.count(), 1);

    // A click where the scaled button is drawn reaches it.
    const QPointF inLayout = button->mapTo(window->content(), QPointF(button->rect().center()));
    // The factor is about 1.561, so a layout point (1230, 100) is clicked at (1920, 156) in the
    // window.
    clickWindowAt((inLayout * window->scaler()->scaleFactor()).toPoint());
    EXPECT_EQ(clicked.count(), 1);
    // Typing goes to the focused field inside the scaled layout.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("hi"));
    EXPECT_EQ(field->text(), QStringLiteral("hi"));

    // Back under the breakpoint the content is laid out at the real width again.
    window->resize(1600, 1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->scaler()->isScaling());
    EXPECT_EQ(window->layoutSize(), QSize(1600, 1000));
    // Once scaling ends, the content has to be a direct child of the scaler again. The focus set
    // while scaled must survive that change.
    EXPECT_EQ(window->content()->parentWidget(), window->scaler());
    EXPECT_TRUE(field->hasFocus());
    // No factor is needed now: mapping straight to the window gives the right point. The count of
    // 2 includes the click made while scaled.
    clickWindowAt(button->mapTo(window.get(), button->rect().center()));
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(MainWindowTest, TheScaledLayoutDrawsWidgetsThatCarryEffectsAndGivesTheEffectsBack)
{
    showWindow();
    nav.push(QStringLiteral("a"));
    QWidget *page = nav.currentPage();
    QList<QWidget *> boxes;
    for (QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        auto *box = new QWidget(page);
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, colour);
        box->setPalette(pal);
        box->setFixedSize(200, 100);
        // The widget takes ownership of the effect. Each box needs its own, as an effect can serve
        // only one widget.
        box->setGraphicsEffect(new QGraphicsDropShadowEffect);
        page->layout()->addWidget(box);
        boxes.append(box);
    }
    window->resize(3840, 2160);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->scaler()->isScaling());

    const QImage shot = window->grab().toImage();
    const qreal scale = window->scaler()->scaleFactor();
    for (QWidget *box : boxes) {
        const QPointF centre = box->mapTo(window->content(), QPointF(box->rect().center())) * scale;
        // The centre lies far from the box's edges, so neither the shadow nor smoothing from the
        // scaling mixes into the colour, and an exact match can be asked for.
        EXPECT_EQ(shot.pixelColor(centre.toPoint()), box->palette().color(QPalette::Window));
    }

    window->resize(1600, 1000);
    QCoreApplication::processEvents();
    // The effects must be switched on again once the layout is no longer scaled, whatever was done
    // with them to draw it.
    for (QWidget *box : boxes)
        EXPECT_TRUE(box->graphicsEffect()->isEnabled());
}

TEST_F(MainWindowTest, InTheScaledLayoutListsDragScrollAndClicksStillLand)
{
    MyCustomScrollBehavior behavior;
    showWindow();
    nav.push(QStringLiteral("a"));
    auto *button = nav.currentPage()->findChild<QPushButton *>();
    auto *list = new QListWidget;
    for (int i = 0; i < 300; ++i)
        list->addItem(QStringLiteral("Note %1").arg(i));
    list->setFixedHeight(600);
    nav.currentPage()->layout()->addWidget(list);
    window->resize(3840, 2160);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->scaler()->isScaling());
    const qreal scale = window->scaler()->scaleFactor();
    // Takes a point of a widget to window coordinates in two steps: into the content, then times
    // the factor.
    auto toWindow = [&](QWidget *w, QPoint p) {
        return (QPointF(w->mapTo(window->content(), p)) * scale).toPoint();
    };

    QWindow *handle = window->windowHandle();
    const QPoint from = toWindow(list->viewport(), {100, 500});
    // A frame (16 ms of event time) between the events: the scroller reads the
    // hand's speed from their times, however fast the test runs.
    const int frameMs = 16;
    QTest::mousePress(handle, Qt::LeftButton, {}, from, frameMs);
    // The steps are window pixels. The full 400 are about 256 in the layout, so a drag from y 500
    // ends near 244, still inside the list.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(handle, from - QPoint(0, 40 * i), frameMs);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(0, 400), frameMs);
    EXPECT_TRUE(velmo::test::waitUntil([&] { return list->verticalScrollBar()->value() > 0; }));
    // Ends any remaining glide, so that the click that follows meets a resting layout.
    QScroller::scroller(list->viewport())->stop();

    QSignalSpy clicked(button, &QPushButton::clicked);
    clickWindowAt(toWindow(button, button->rect().center()));
    EXPECT_EQ(clicked.count(), 1);
}

struct GripCase {
    const char *name;
    Qt::Edges edges;
    QPoint delta;
    QRect expected;
};

class GripResize : public ::testing::TestWithParam<GripCase> {};

TEST_P(GripResize, MovesOnlyTheHeldEdgesAndKeepsTheMinimum)
{
    // 100 pixels above the minimum in both directions, so a grip can shrink it a little before it
    // has to stop.
    const QRect start(100, 100, 1300, 1100);
    const QRect r = ResizeGrip::resized(start, GetParam().edges, GetParam().delta, QSize(1200, 1000),
                                        QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(r, GetParam().expected);
}

// An edge that is not held ignores its part of the movement: "right_wider" drops the 50 downwards.
// When the left edge hits the minimum, the right one must stay put: moving 500 would leave a width
// of 800, so only 100 are taken, giving x 200 and width 1200 with the right side still at 1400.
INSTANTIATE_TEST_SUITE_P(
    Grips, GripResize,
    ::testing::Values(GripCase{"right_wider", Qt::RightEdge, {200, 50}, {100, 100, 1500, 1100}},
                      GripCase{"left_wider", Qt::LeftEdge, {-200, 0}, {-100, 100, 1500, 1100}},
                      GripCase{"left_stops_at_minimum", Qt::LeftEdge, {500, 0}, {200, 100, 1200, 1100}},
                      GripCase{"top_left_corner", Qt::TopEdge | Qt::LeftEdge, {-10, -20}, {90, 80, 1310, 1120}},
                      GripCase{"bottom_stops_at_minimum", Qt::BottomEdge, {0, -400}, {100, 100, 1300, 1000}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, EdgeGripsShowOnlyWhileTheWindowCanBeResized)
{
    showWindow();
    const auto grips = window->findChildren<ResizeGrip *>();
    ASSERT_EQ(grips.size(), 8);
    for (ResizeGrip *grip : grips) {
        EXPECT_TRUE(grip->isVisible());
        // A child is clipped to its parent, so a grip that reached outside the window could not be
        // grabbed there.
        EXPECT_TRUE(window->rect().contains(grip->geometry()));
    }
    window->showMaximized();
    // The window system may confirm the maximising later, so the state is polled before the grips
    // are checked.
    ASSERT_TRUE(velmo::test::waitUntil([&] { return window->isMaximized(); }));
    for (ResizeGrip *grip : grips)
        EXPECT_FALSE(grip->isVisible());
}
