/*
 * Drives title bars the way a user would, in a shown window: mouse and keyboard events go in, and
 * window state, colours, text fit and the profile drawer are read back. Each test builds one bar,
 * hands it to the fixture's show, and then reaches the parts through the bar's accessors or by
 * button kind. Changes of window state are waited for, as the window system may apply them later.
 * Services, the overlay host and the drawer hook are shared by the whole process, so the fixture
 * clears them after each test.
 */
#include "controllers/profile_controller.h"
#include "dashboard/custom_appbar.h"
#include "kit/auto_size_text.h"
#include "kit/icon_button.h"
#include "kit/tap_area.h"
#include "shell/drag_area.h"
#include "shell/end_drawer_hook.h"
#include "shell/overlay_host.h"
#include "shell/window_buttons.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace velmo;

namespace {

// A frameless window showing a title bar, like the main window.
class TitleBarWindow : public ::testing::Test {
protected:
    void SetUp() override { test::resetServices(); }
    // Runs before window is destroyed, so the host is not left attached to a dead widget. The hook
    // must be cleared too: a test may store a lambda there that refers to its own local variables,
    // which are gone by now.
    void TearDown() override
    {
        OverlayHost::instance().attach(nullptr);
        EndDrawerHook::content = nullptr;
        test::resetServices();
    }

    // Call it once per test, as a widget takes only one layout. The layout makes window the parent
    // of bar, so the window deletes it and callers keep a plain pointer.
    TitleBar *show(TitleBar *bar, int width = 1200)
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setWindowTitle(QStringLiteral("Velmo"));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addStretch(1);
        window.resize(width, 1000);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return bar;
    }
    // Searches the window's children, so it finds nothing until show has put a bar in; null when
    // there is no button of that kind.
    WindowButton *button(WindowButton::Kind kind)
    {
        for (WindowButton *b : window.findChildren<WindowButton *>())
            if (b->kind() == kind)
                return b;
        return nullptr;
    }

    QWidget window;
};

TEST_F(TitleBarWindow, DoubleClickOnTheDragAreaMaximisesAndRestores)
{
    TitleBar *bar = show(authscreenCustomAppBar());
    const QPoint middle = bar->dragArea()->rect().center();
    QTest::mouseDClick(bar->dragArea(), Qt::LeftButton, {}, middle);
    ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
    QTest::mouseDClick(bar->dragArea(), Qt::LeftButton, {}, middle);
    ASSERT_TRUE(test::waitUntil([&] { return !window.isMaximized(); }));
}

TEST_F(TitleBarWindow, DraggingMovesTheWindow)
{
    TitleBar *bar = show(authscreenCustomAppBar());
    const QPoint before = window.pos();
    const QPoint start = bar->dragArea()->rect().center();
    QTest::mousePress(bar->dragArea(), Qt::LeftButton, {}, start);
    // Both offsets count from the press, not from each other: the pointer ends 60 right and 40
    // down. Only a change of position is expected, not an exact distance.
    QTest::mouseMove(bar->dragArea(), start + QPoint(30, 20));
    QTest::mouseMove(bar->dragArea(), start + QPoint(60, 40));
    QTest::mouseRelease(bar->dragArea(), Qt::LeftButton, {}, start + QPoint(60, 40));
    ASSERT_TRUE(test::waitUntil([&] { return window.pos() != before; }));
}

TEST_F(TitleBarWindow, ButtonsMaximiseRestoreMinimiseAndClose)
{
    show(customAppBar({.isNeedAppbar = true}));
    WindowButton *maximize = button(WindowButton::Kind::Maximize);
    ASSERT_NE(maximize, nullptr);
    EXPECT_EQ(maximize->accessibleName(), QStringLiteral("Maximize"));
    maximize->click();
    ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
    EXPECT_EQ(maximize->toolTip(), QStringLiteral("Restore"));
    maximize->click();
    ASSERT_TRUE(test::waitUntil([&] { return !window.isMaximized(); }));

    button(WindowButton::Kind::Minimize)->click();
    ASSERT_TRUE(test::waitUntil([&] { return window.isMinimized(); }));
    // The window is brought back so that the close button is pressed in a normal window, not a
    // minimised one.
    window.showNormal();

    EXPECT_EQ(button(WindowButton::Kind::Close)->accessibleName(), QStringLiteral("Close"));
    button(WindowButton::Kind::Close)->click();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TitleBarWindow, HoverColoursFollowTheButtonKind)
{
    show(authscreenCustomAppBar());
    WindowButton *maximize = button(WindowButton::Kind::Maximize);
    WindowButton *close = button(WindowButton::Kind::Close);
    EXPECT_EQ(maximize->currentBackground(), QColor(Qt::transparent));
    // Only an active window gives its widgets keyboard focus, so without this hasFocus would stay
    // false.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Moving the focus with the keyboard lights the button up as the mouse would.
    auto tabTo = [&](QWidget *target) {
        // Stops after six presses, so a button that cannot be reached fails the test instead of
        // looping for good. While nothing has focus, Tab goes to the window itself.
        for (int i = 0; i < 6 && !target->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        return target->hasFocus();
    };
    ASSERT_TRUE(tabTo(maximize));
    EXPECT_EQ(maximize->currentBackground().rgba(), 0xFF958890u);
    ASSERT_TRUE(tabTo(close));
    EXPECT_EQ(close->currentBackground().rgba(), 0xFFF44336u);
    EXPECT_EQ(maximize->currentBackground(), QColor(Qt::transparent));
    EXPECT_EQ(close->currentIconColor(), QColor(Qt::white));
}

struct BarCase {
    const char *name;
    bool isNeedAppbar;
    bool backArrow;
};

// TitleBarWindow is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class TitleBarBackArrow : public TitleBarWindow, public ::testing::WithParamInterface<BarCase> {};

TEST_P(TitleBarBackArrow, OnlyWithoutIsNeedAppbar)
{
    const BarCase c = GetParam();
    TitleBar *bar = show(customAppBar({.isNeedAppbar = c.isNeedAppbar, .pageName = QStringLiteral("Home")}));
    EXPECT_EQ(bar->backButton() != nullptr, c.backArrow);
    if (bar->backButton()) {
        EXPECT_EQ(bar->backButton()->accessibleName(), QStringLiteral("Back"));
    }
    // The leading part is 720 wide in the 1200 window with and without the arrow, and the name
    // given as "Home" is shown in capitals.
    EXPECT_EQ(bar->leadingPart()->width(), 720);
    EXPECT_EQ(bar->pageNameText()->text(), QStringLiteral("HOME"));
    EXPECT_FALSE(bar->pageNameText()->isCut());
}

INSTANTIATE_TEST_SUITE_P(Look, TitleBarBackArrow,
                         ::testing::Values(BarCase{"membersPage", false, true},
                                           BarCase{"departments", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TitleBarWindow, ALongPageNameTakesTwoLinesInsideTheBar)
{
    const QString name = QStringLiteral("Engineering Services - Lens Calibration Rig of the north");
    TitleBar *bar = show(customAppBar({.isNeedAppbar = true, .pageName = name}));
    AutoSizeText *text = bar->pageNameText();
    EXPECT_EQ(text->lineCount(), 2);
    EXPECT_FALSE(text->isCut());
    // The name wraps at 20 instead of shrinking; the next test expects the same size even when
    // text is lost.
    EXPECT_EQ(text->fittedFontSize(), 20);
    const QRect shown = text->geometry();
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), bar->height());
    EXPECT_GE(shown.height(), text->heightForWidth(shown.width()));
}

TEST_F(TitleBarWindow, APageNameLongerThanTwoLinesIsCut)
{
    const QString name = QStringLiteral("Research and development of the northern regional offices and labs, "
                                        "with the southern workshops and the eastern test fields");
    TitleBar *bar = show(customAppBar({.isNeedAppbar = true, .pageName = name}));
    AutoSizeText *text = bar->pageNameText();
    EXPECT_EQ(text->lineCount(), 2);
    EXPECT_TRUE(text->isCut());
    EXPECT_TRUE(text->lines().last().endsWith(QChar(0x2026)));
    EXPECT_EQ(text->fittedFontSize(), 20);
    EXPECT_LE(text->geometry().right(), bar->leadingPart()->width());
}

TEST_F(TitleBarWindow, ProfilePictureOpensTheProfileDrawer)
{
    auto profile = ServiceLocator::instance().put(std::make_shared<ProfileController>());
    // Start with notes shown, so that the click has something to change, and do it before
    // connecting, so that this call is not counted in notified.
    profile->showNotesInEndDrawer(true);
    int notified = 0;
    QObject::connect(profile.get(), &Controller::observersNotified, &window, [&] { ++notified; });
    int built = 0;
    EndDrawerHook::content = [&built] {
        ++built;
        return new QWidget;
    };
    TitleBar *bar = show(customAppBar({.isNeedAppbar = true}));
    OverlayHost::instance().attach(&window);
    ASSERT_NE(bar->profileButton(), nullptr);
    EXPECT_EQ(bar->profileButton()->accessibleName(), QStringLiteral("Profile"));
    bar->profileButton()->click();
    EXPECT_FALSE(profile->endDrawerShowsNotes()());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(OverlayHost::instance().isDrawerOpen(Qt::RightEdge));
}

TEST_F(TitleBarWindow, SignInTitleBarHasNoProfileOrBackArrow)
{
    TitleBar *bar = show(authscreenCustomAppBar());
    // Parts this bar does not have are reported as null, so code that handles both kinds of bar
    // must check before use.
    EXPECT_EQ(bar->profileButton(), nullptr);
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(bar->pageNameText(), nullptr);
    EXPECT_EQ(bar->leadingPart()->width(), 360);
}

} // namespace
