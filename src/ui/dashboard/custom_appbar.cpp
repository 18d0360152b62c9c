/*
 * Builds the window's own title bar as one horizontal row, in a signed-in and a sign-in variant
 * chosen by Kind. The constructor creates the widgets once; after that only widths and the
 * background change. A screen resize leads to relayout(), which derives the leading part's width
 * from the screen width, and a theme change leads to a repaint that looks up the colour anew. The
 * members for the back arrow, page name, logo gap and profile button stay null when a variant
 * lacks them, so users of the accessors must check for null.
 */
#include "dashboard/custom_appbar.h"

#include "kit/resources.h"

#include "constants/assets.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/sizes.h"
#include "controllers/profile_controller.h"
#include "kit/auto_size_text.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/icon_button.h"
#include "kit/screen_size.h"
#include "kit/tap_area.h"
#include "profile/profile_avatar.h"
#include "shell/drag_area.h"
#include "shell/end_drawer_hook.h"
#include "shell/navigator.h"
#include "shell/window_buttons.h"
#include "state/service_locator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velmo {

namespace {

IconButton *makeBackButton(QWidget *parent)
{
    return new IconButton(icons::arrowBack, 24, colors::white, QStringLiteral("Back"),
                          [] { Navigator::instance().back(); }, parent);
}

// Clears the notes flag before opening, so that the drawer doesn't open with the flag left over
// from an earlier use. Without a registered ProfileController the drawer is still opened.
void openProfileDrawer()
{
    if (const auto profile = ServiceLocator::instance().find<ProfileController>()) {
        profile->showNotesInEndDrawer(false);
    }
    EndDrawerHook::open();
}

} // namespace

QWidget *logoWidget(QWidget *parent)
{
    // The pixmap is read from a resource path, so the resources have to be set up before it is
    // loaded.
    initResources();
    auto *logo = new QLabel(parent);
    logo->setPixmap(QPixmap(assets::logoMini));
    logo->setAccessibleName(QStringLiteral("Velmo"));
    // Mouse presses on the logo pass through to the widget beneath it instead of ending at the
    // label.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return logo;
}

TitleBar::TitleBar(Kind kind, const AppBarOptions &options, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setFixedHeight(sizes::titleBarHeight);
    setAccessibleName(QStringLiteral("Title bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_leading = new QWidget(this);
    auto *leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(sizes::titleBarLeftInset, 0, 0, 0);
    leading->setSpacing(0);
    if (kind == Kind::SignedIn && !options.isNeedAppbar) {
        m_back = makeBackButton(m_leading);
        leading->addWidget(m_back);
        leading->addSpacing(8);
    }
    leading->addWidget(logoWidget(m_leading));
    if (kind == Kind::SignedIn) {
        m_logoGap = new QWidget(m_leading);
        leading->addWidget(m_logoGap);
        if (!options.pageName.isEmpty()) {
            AutoSizeTextStyle style;
            style.fontSize = sizes::pageNameSize;
            style.minFontSize = sizes::pageNameSize;
            // A name too long for one line takes a second one (the bar holds two) before it is cut.
            style.maxLines = 2;
            style.fontWeight = 700;
            style.letterSpacing = sizes::pageNameLetterSpacing;
            style.fontColor = colors::white;
            style.overflow = TextOverflow::Ellipsis;
            style.textAlign = Qt::AlignLeft | Qt::AlignVCenter;
            // The Ignored width policy set below keeps a long name from asking for more room than
            // the leading part has; the text must fit the width it is given.
            m_pageName = new AutoSizeText(options.pageName.toUpper(), style, m_leading);
            // The bar's whole height, the text centred in it.
            m_pageName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
            leading->addWidget(m_pageName, 1);
        }
    }
    // With a page name, the name itself takes the free width and this stretch gets none. Without
    // one, the stretch fills the rest and keeps the logo at the left.
    leading->addStretch(m_pageName ? 0 : 1);
    row->addWidget(m_leading);

    if (options.title) {
        // Reparenting hands the view to the bar, which deletes it together with its other
        // children.
        options.title->setParent(this);
        row->addWidget(options.title, 0, Qt::AlignVCenter);
    }

    // The only item of the outer row with a stretch factor, so it absorbs the width the others
    // leave and pushes the profile picture and window buttons to the right edge.
    m_drag = new DragArea(this);
    row->addWidget(m_drag, 1);

    if (kind == Kind::SignedIn) {
        m_profile = new TapArea(QStringLiteral("Profile"), openProfileDrawer, this);
        m_profile->setToolTip(QStringLiteral("Profile"));
        auto *inside = new QHBoxLayout(m_profile);
        inside->setContentsMargins(0, 0, 0, 0);
        ProfileAvatarOptions avatar;
        avatar.isAppBar = true;
        inside->addWidget(new ProfileAvatar(avatar, m_profile), 0, Qt::AlignCenter);
        row->addWidget(m_profile, 0, Qt::AlignVCenter);
        row->addSpacing(sizes::avatarToButtons);
    }
    row->addWidget(windowButtons(this));

    observeTheme(this, [this] { update(); });
    onScreenResize(this, [this] { relayout(); });
    // Sets the first widths at construction, without waiting for a resize.
    relayout();
}

void TitleBar::relayout()
{
    const qreal width = screenWidth(this);
    const qreal share = m_kind == Kind::SignedIn ? sizes::titleBarLeadingShare : sizes::authTitleBarLeadingShare;
    m_leading->setFixedWidth(qRound(width * share));
    if (m_logoGap)
        m_logoGap->setFixedWidth(qRound(width * sizes::titleBarLogoGapShare));
}

void TitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), titleBarColor(isDarkTheme()));
}

TitleBar *customAppBar(const AppBarOptions &options, QWidget *parent)
{
    return new TitleBar(TitleBar::Kind::SignedIn, options, parent);
}

TitleBar *authscreenCustomAppBar(QWidget *parent)
{
    return new TitleBar(TitleBar::Kind::Auth, {}, parent);
}

} // namespace velmo
