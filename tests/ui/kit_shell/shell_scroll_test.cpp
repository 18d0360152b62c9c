/*
 * Tests that a living MyCustomScrollBehavior lets a mouse drag scroll lists and scroll areas
 * without breaking clicks, and that widgets and devices can be left out of it. The behavior object
 * is never handed a widget; it has to act on those the tests create. Scrolling is confirmed by
 * polling the scroll bar, since QScroller goes on moving the content after the release. For the
 * opposite, the tests check that the viewport has no scroller at all, which rules out a late
 * movement without waiting for one.
 */
#include "startup/my_custom_scroll_behavior.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velmo;

namespace {

class DragScrollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<QListWidget>();
        // 200 rows are far taller than the 300 pixel list, so there is something to scroll.
        for (int i = 0; i < 200; ++i)
            list->addItem(QStringLiteral("Task %1").arg(i));
        list->resize(300, 300);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void TearDown() override
    {
        // Asked first because QScroller::scroller() creates a scroller where there is none. A
        // running one is stopped before its viewport is destroyed.
        if (QScroller::hasScroller(list->viewport()))
            QScroller::scroller(list->viewport())->stop();
        list.reset();
    }

    // Presses at from, moves to to in steps a frame (16 ms of event time) apart,
    // releases: as a hand with a mouse would. The events carry those times, so the
    // scroller sees the hand's speed however fast the test runs.
    static void drag(QWidget *target, QPoint from, QPoint to)
    {
        QTest::mousePress(target, Qt::LeftButton, {}, from, kFrameMs);
        const int steps = 10;
        // From (150, 250) to (150, 50) each step is 20 pixels: y goes 230, 210 and so on down to
        // 50. The tenth move already lands on the end point, so the release adds no jump.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(target, from + (to - from) * i / steps, kFrameMs);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to, kFrameMs);
    }
    // The scroller moves the content on its own frame ticks after the release.
    static bool scrolledDown(QAbstractScrollArea *area)
    {
        // Asks only for some movement, because the distance depends on the speed the scroller
        // works out.
        return test::waitUntil([area] { return area->verticalScrollBar()->value() > 0; });
    }
    static constexpr int kFrameMs = 16;

    // As a member it exists before SetUp creates the list and is destroyed after TearDown has
    // deleted it.
    MyCustomScrollBehavior behavior;
    std::unique_ptr<QListWidget> list;
};

} // namespace

TEST_F(DragScrollTest, DraggingAListWithTheMouseScrollsIt)
{
    QSignalSpy clicked(list.get(), &QListWidget::itemClicked);
    // The content follows the pointer, so dragging up by 200 pixels scrolls the list down. The
    // drag must not end as a click on a row either.
    drag(list->viewport(), {150, 250}, {150, 50});
    EXPECT_TRUE(scrolledDown(list.get()));
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(DragScrollTest, AClickStillClicksAndDoesNotScroll)
{
    QSignalSpy clicked(list.get(), &QListWidget::itemClicked);
    const QPoint onThird = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onThird);
    // An assertion that stops the test, since the next line reads the first recorded signal.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().first().value<QListWidgetItem *>(), list->item(2));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST_F(DragScrollTest, AWidgetThatHandlesItsOwnDragsIsLeftAlone)
{
    // Set on the list while the events go to its viewport, so the setting of a parent has to count
    // for the child under the mouse.
    MyCustomScrollBehavior::setDragScroll(list.get(), false);
    drag(list->viewport(), {150, 250}, {150, 50});
    // No scroller was ever engaged: nothing can move the list later.
    EXPECT_FALSE(QScroller::hasScroller(list->viewport()));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);

    // The same drag with the setting back on shows that the gesture itself does scroll, so the
    // result above came from the setting.
    MyCustomScrollBehavior::setDragScroll(list.get(), true);
    drag(list->viewport(), {150, 250}, {150, 50});
    EXPECT_TRUE(scrolledDown(list.get()));
}

TEST_F(DragScrollTest, DraggingFromAButtonInsideAScrollAreaScrollsWithoutClickingIt)
{
    QScrollArea area;
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    QList<QPushButton *> buttons;
    for (int i = 0; i < 40; ++i)
        layout->addWidget(buttons.emplace_back(new QPushButton(QStringLiteral("Project %1").arg(i))));
    area.setWidget(column);
    area.resize(300, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    QPushButton *button = buttons.at(3);
    QSignalSpy clicked(button, &QPushButton::clicked);
    const QPoint start = button->rect().center();
    // The whole drag is sent to the button, and its end lies 150 pixels above the button's centre.
    // The scroll area has to pick up a gesture that starts on one of its children.
    drag(button, start, start - QPoint(0, 150));
    EXPECT_TRUE(scrolledDown(&area));
    EXPECT_EQ(clicked.count(), 0);
    // When scrolling takes over a press, the button must come up again without a click; otherwise
    // it would stay drawn as pressed.
    EXPECT_FALSE(button->isDown());

    // A press on content that is still gliding can be taken as stopping it, so the movement is
    // ended before the plain click is tried.
    QScroller::scroller(area.viewport())->stop();
    QSignalSpy clickedFive(buttons.at(5), &QPushButton::clicked);
    QTest::mouseClick(buttons.at(5), Qt::LeftButton);
    EXPECT_EQ(clickedFive.count(), 1);
}

struct PointerCase {
    // Names both the input device and the test case, so it must be unique and hold only letters,
    // digits or underscores, as GoogleTest demands.
    const char *name;
    QInputDevice::DeviceType type;
    QPointingDevice::PointerType pointer;
    bool scrolls;
};

class DragScrollByPointer : public DragScrollTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(DragScrollByPointer, TouchMouseAndStylusDragScrollATrackpadDoesNot)
{
    const PointerCase &c = GetParam();
    // The events are built by hand because QTest's mouse functions take no device. Adding the type
    // to 9000 gives each device type its own system id.
    QPointingDevice device(QString::fromLatin1(c.name), 9000 + int(c.type), c.type, c.pointer,
                           QInputDevice::Capability::Position, 1, 3);
    QWidget *vp = list->viewport();
    // The events carry their own times, a frame apart.
    ulong timestamp = 1000;
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        // A move is caused by no button, so the held one appears only in buttons. The release is
        // the reverse: it names the left button, with none held any more.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(pos), QPointF(vp->mapToGlobal(pos)), button, buttons, Qt::NoModifier,
                      &device);
        // Raised before use: the press carries 1016, the ten moves 1032 to 1176 and the release
        // 1192.
        e.setTimestamp(timestamp += kFrameMs);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, {150, 250}, Qt::LeftButton);
    for (int y = 230; y >= 50; y -= 20)
        send(QEvent::MouseMove, {150, y}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {150, 50}, Qt::NoButton);
    if (c.scrolls) {
        EXPECT_TRUE(scrolledDown(list.get()));
    } else {
        // No scroller was ever engaged: nothing can move the list later.
        EXPECT_FALSE(QScroller::hasScroller(vp));
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    }
}

// The touch and trackpad cases share the pointer type Finger and differ in device type, so the
// decision has to rest on the device type.
INSTANTIATE_TEST_SUITE_P(
    Pointers, DragScrollByPointer,
    ::testing::Values(
        PointerCase{"mouse", QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic, true},
        PointerCase{"touch", QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger, true},
        PointerCase{"stylus", QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen, true},
        PointerCase{"trackpad", QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger, false}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Like a chart bar: a press on it arms a drag of its own, which must not scroll the area.
class ArmingBar : public QWidget {
public:
    using QWidget::QWidget;
    // Counts the moves that reach the bar, as proof that the drag was delivered.
    int moves = 0;

protected:
    // The bar opts out only while it handles the press, so the behavior cannot settle the matter
    // before the press is delivered. Not calling the base class keeps the event accepted, and it
    // does not travel on to the chart.
    void mousePressEvent(QMouseEvent *) override { MyCustomScrollBehavior::setDragScroll(this, false); }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
    // An invalid QVariant removes the dynamic property, so the bar returns to having no setting of
    // its own instead of an explicit "on".
    void mouseReleaseEvent(QMouseEvent *) override { setProperty(MyCustomScrollBehavior::kProperty, QVariant()); }
};

} // namespace

TEST_F(DragScrollTest, AWidgetMayTurnDragScrollingOffWhenItTakesThePress)
{
    QScrollArea area;
    auto *chart = new QWidget;
    // Much wider than the 600 pixel area but lower than its 340, so the chart can scroll only
    // sideways.
    chart->setFixedSize(2000, 300);
    auto *bar = new ArmingBar(chart);
    bar->setGeometry(100, 100, 400, 40);
    area.setWidget(chart);
    area.resize(600, 340);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    drag(bar, {200, 20}, {20, 20});
    // No scroller was ever engaged: nothing can move the chart later.
    EXPECT_FALSE(QScroller::hasScroller(area.viewport()));
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    // Without this, the two checks above would also pass if the drag had never arrived.
    EXPECT_GT(bar->moves, 0);

    // Once the bar lets go, dragging the chart scrolls it sideways again.
    drag(chart, {550, 250}, {250, 250});
    EXPECT_TRUE(test::waitUntil([&] { return area.horizontalScrollBar()->value() > 0; }));
    QScroller::scroller(area.viewport())->stop();
}
