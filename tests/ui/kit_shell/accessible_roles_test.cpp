// What a screen reader is told about the plain widgets that stand for something:
// the dialog barrier, the snack bar, pictures, the profile picture, the tile grid.

#include "constants/assets.h"
#include "controllers/profile_controller.h"
#include "kit/snack_bar_view.h"
#include "kit/svg_icon.h"
#include "kit/tile_grid_view.h"
#include "profile/profile_avatar.h"
#include "shell/overlay_parts.h"
#include "state/service_locator.h"
#include "support/desktop_services.h"

#include <QAccessible>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Falls back to NoRole when the object has no accessible interface, so a check fails with a
// readable value instead of crashing on null.
QAccessible::Role roleOf(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->role() : QAccessible::NoRole;
}

// An empty string stands both for no interface and for no name, so comparing with a non-empty name
// catches either.
QString nameOf(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

TEST(AccessibleRoles, ADialogIsAnnouncedAsADialogUnderItsTitle)
{
    QWidget surface;
    auto *dialog = new QWidget;
    // The barrier takes its spoken name from the window title of the dialog it holds.
    dialog->setWindowTitle(QStringLiteral("NEW DEPARTMENT"));
    auto *barrier = new DialogBarrier(&surface, dialog);
    EXPECT_EQ(roleOf(barrier), QAccessible::Dialog);
    EXPECT_EQ(nameOf(barrier), QStringLiteral("NEW DEPARTMENT"));
}

TEST(AccessibleRoles, ADrawerIsNamedAfterWhatItHolds)
{
    QWidget surface;
    auto *content = new QWidget;
    // Unlike the dialog above, the drawer's content is given an accessible name and no window
    // title, and the drawer passes that name on.
    content->setAccessibleName(QStringLiteral("Profile"));
    auto *drawer = new DrawerFrame(&surface, Qt::RightEdge, content, 300);
    EXPECT_EQ(roleOf(drawer), QAccessible::Pane);
    EXPECT_EQ(nameOf(drawer), QStringLiteral("Profile"));
}

TEST(AccessibleRoles, ASnackBarIsAnAlertThatReadsItsMessage)
{
    SnackBarView bar(false, QStringLiteral("Login Failed"));
    EXPECT_EQ(roleOf(&bar), QAccessible::AlertMessage);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(iface, nullptr);
    // The name tells the kind of message, here "Error" for a bar made with false, while the text
    // itself is read as the description.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Error"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Login Failed"));
}

TEST(AccessibleRoles, IconsArePicturesAndKeepTheirNames)
{
    SvgIcon icon(assets::searchIcon, QSize(16, 16));
    icon.setAccessibleName(QStringLiteral("Search icon"));
    EXPECT_EQ(roleOf(&icon), QAccessible::Graphic);
    EXPECT_EQ(nameOf(&icon), QStringLiteral("Search icon"));
}

TEST(AccessibleRoles, TheProfileAvatarIsTheProfilePicture)
{
    test::resetServices();
    // The avatar shows the controller's user, so the controller is registered before the avatar is
    // made. The resets on both sides keep it from reaching other tests.
    ServiceLocator::instance().put(std::make_shared<ProfileController>());
    ProfileAvatar avatar({.fontSize = 20, .isAppBar = true});
    EXPECT_EQ(roleOf(&avatar), QAccessible::Graphic);
    EXPECT_EQ(nameOf(&avatar), QStringLiteral("Profile picture"));
    test::resetServices();
}

TEST(AccessibleRoles, TheTileGridsScrollBarHasAName)
{
    // The grid has no sections and its callbacks do next to nothing; the scroll bar must have its
    // role and a name even with nothing to scroll.
    TileGridView grid({}, [](QWidget *viewport) { return new QWidget(viewport); }, [](QWidget *, int, int) {});
    EXPECT_EQ(roleOf(grid.verticalScrollBar()), QAccessible::ScrollBar);
    EXPECT_FALSE(nameOf(grid.verticalScrollBar()).isEmpty());
}

} // namespace
} // namespace velmo
