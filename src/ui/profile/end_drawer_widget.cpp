/*
 * Builds the drawer from a fixed header with avatar and name, a scrolling list of rows, and a
 * logout button below it. redraw copies the name from the ProfileController and the switch
 * position from the current theme; it runs when the controller notifies, after the name dialog has
 * gone and after a photo is chosen. relayout sizes the logout row as shares of the window. User
 * actions go the other way, from the rows and the switch to the controllers, the theme service or
 * the file picker.
 */
#include "profile/end_drawer_widget.h"

#include "constants/colors.h"
#include "constants/drawer_sizes.h"
#include "constants/icons.h"
#include "controllers/auth_controller.h"
#include "controllers/profile_controller.h"
#include "kit/auto_size_text.h"
#include "kit/current_theme.h"
#include "kit/dark_mode_switch.h"
#include "kit/glyph_icon.h"
#include "kit/screen_size.h"
#include "kit/tap_area.h"
#include "kit/txt.h"
#include "profile/drawer_row.h"
#include "profile/edit_name_popup.h"
#include "profile/profile_avatar.h"
#include "services/theme_service.h"
#include "shell/end_drawer_hook.h"
#include "state/service_locator.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmo {

namespace ui = sizes::drawer;

namespace {

// Reuses the controller that AuthController::instance() returns and puts a new one into the
// locator only when there is none, so that the constructor gets a controller either way.
std::shared_ptr<AuthController> authController()
{
    if (auto auth = AuthController::instance())
        return auth;
    return ServiceLocator::instance().put(std::make_shared<AuthController>(), true);
}

// Returns at once: open() does not block, and chosen runs later from the event loop. The dialog's
// parent is the top-level window rather than the drawer, so the dialog can outlive the drawer that
// asked for it. It deletes itself on closing.
void openSystemFilePicker(QWidget *parent, std::function<void(const QString &)> chosen)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Change profile picture"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // QFileDialog emits this signal only when a choice is accepted, so cancelling never reaches
    // chosen. With the dialog as receiver, the connection and the captured callback end together
    // with it.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString &path) {
        if (!path.isEmpty())
            chosen(path);
    });
    dialog->open();
}

// The stretches at both ends keep icon, gap and label centred as a group. The gap is handed back
// through the out pointer because its width depends on the window and relayout sets it later. The
// children ignore the mouse so that clicks on them land on the tap area.
QWidget *logoutRow(std::function<void()> action, QWidget **gap, QWidget *parent)
{
    auto *tap = new TapArea(QStringLiteral("LOGOUT"), std::move(action), parent);
    auto *row = new QHBoxLayout(tap);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    auto *icon = new QLabel(tap);
    icon->setPixmap(glyphIcon(icons::logout, colors::white, ui::logoutIconSize).pixmap(ui::logoutIconSize));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    *gap = new QWidget(tap);
    (*gap)->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(*gap);
    TxtOptions options;
    options.fontColor = colors::white;
    options.letterSpacing = ui::logoutLetterSpacing;
    options.fontWeight = 700;
    options.maxLines = 1;
    auto *label = txt(ui::logoutTextSize, QStringLiteral("LOGOUT"), options, tap);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return tap;
}

} // namespace

// Returns a reference to one static picker, so assigning to the result replaces the picker for
// every drawer. The system dialog is installed on the first call.
EndDrawerWidget::FilePicker &EndDrawerWidget::filePicker()
{
    static FilePicker picker = openSystemFilePicker;
    return picker;
}

void EndDrawerWidget::install()
{
    // Stores a factory rather than a widget: each call creates a new drawer, which looks up its
    // controllers at that moment.
    EndDrawerHook::content = [] { return new EndDrawerWidget; };
}

EndDrawerWidget::EndDrawerWidget(QWidget *parent)
    : QWidget(parent)
    , m_profile(ServiceLocator::instance().findOrCreate<ProfileController>())
    , m_auth(authController())
{
    setObjectName(QStringLiteral("endDrawer"));
    setAccessibleName(QStringLiteral("Profile"));
    setFixedWidth(ui::width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(ui::topGap);

    auto *header = new QWidget(this);
    header->setFixedHeight(ui::headerHeight);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(ui::rowPaddingH, 0, ui::rowPaddingH, 0);
    headerColumn->setSpacing(0);
    headerColumn->addStretch(1);
    ProfileAvatarOptions avatar;
    avatar.maxRadius = ui::avatarRadius;
    avatar.fontSize = ui::avatarFontSize;
    avatar.isDrawer = true;
    m_avatar = profileAvatar(avatar, header);
    headerColumn->addWidget(m_avatar, 0, Qt::AlignHCenter);
    headerColumn->addStretch(1);
    TxtOptions name;
    name.fontColor = colors::white;
    name.letterSpacing = ui::nameLetterSpacing;
    name.fontWeight = ui::nameWeight;
    name.maxLines = ui::nameMaxLines;
    name.overflow = TextOverflow::Ellipsis;
    name.textAlign = Qt::AlignHCenter;
    m_name = txt(ui::nameSize, QString(), name, header);
    // Ignoring the text's preferred width keeps a long name from widening the header; the name
    // takes the width it is given and is wrapped or cut there.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerColumn->addWidget(m_name);
    headerColumn->addStretch(1);
    column->addWidget(header);

    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Profile settings"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette listPalette = scroll->palette();
    listPalette.setColor(QPalette::Window, colors::accent);
    listPalette.setColor(QPalette::Base, colors::accent);
    scroll->setPalette(listPalette);
    scroll->viewport()->setAutoFillBackground(true);
    auto *list = new QWidget(scroll);
    // The list paints no background of its own, so the accent colour of the viewport shows behind
    // the rows.
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_editName = drawerRow(QStringLiteral("Edit name"), drawerRowIcon(icons::edit), [this] { openEditName(); }, list);
    m_photo = drawerRow(QStringLiteral("Change profile picture"), drawerRowIcon(icons::person),
                        [this] { changePhoto(); }, list);
    m_switch = new DarkModeSwitch(isDarkTheme());
    m_switch->setAccessibleName(QStringLiteral("Dark mode"));
    // The switch receives its initial state before this connection exists, so setting that state
    // cannot run setDarkMode.
    connect(m_switch, &QAbstractButton::toggled, this, &EndDrawerWidget::setDarkMode);
    rows->addWidget(m_editName);
    rows->addWidget(m_photo);
    // This row gets an empty action and therefore no covering button, which lets the switch
    // receive its own clicks.
    rows->addWidget(drawerRow(QStringLiteral("Dark mode"), m_switch, {}, list));
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    // The cast holds because logoutRow returns a TapArea, which is a QAbstractButton; it must be
    // revisited if that function builds another kind of widget. The action captures the shared
    // pointer and not the drawer, so it keeps the controller alive by itself.
    m_logout = static_cast<QAbstractButton *>(logoutRow([auth = m_auth] { auth->signOut(); }, &m_logoutGap, this));
    column->addWidget(m_logout);

    connect(m_profile.get(), &Controller::observersNotified, this, &EndDrawerWidget::redraw);
    observeTheme(this, [this] { m_switch->setOn(isDarkTheme()); });
    onScreenResize(this, [this] { relayout(); });
    // Both need a first run here: the logout row has no height or gap width yet, and the name was
    // created empty.
    relayout();
    redraw();
}

void EndDrawerWidget::redraw()
{
    // A user without a name gets an empty text here, although the avatar shows a letter.
    m_name->setText(m_profile->currentUser()().name.value_or(QString()));
    m_switch->setOn(isDarkTheme());
}

void EndDrawerWidget::relayout()
{
    m_logout->setFixedHeight(qRound(screenHeight(this) * ui::logoutHeightShare));
    m_logoutGap->setFixedWidth(qRound(screenWidth(this) * ui::logoutGapShare));
}

void EndDrawerWidget::openEditName()
{
    // The drawer is passed as context, so the callback is dropped if the drawer is destroyed
    // before the dialog.
    editNamePopUp(this, [this] { redraw(); });
}

void EndDrawerWidget::changePhoto()
{
    // The picker may answer after the drawer has gone. The shared profile pointer lets the photo
    // update run even then, while the guarded pointer limits the redraw to a drawer that still
    // exists.
    QPointer<EndDrawerWidget> guard(this);
    auto profile = m_profile;
    filePicker()(this, [guard, profile](const QString &path) {
        profile->profilePhotoUpdate(path);
        if (guard)
            guard->redraw();
    });
}

void EndDrawerWidget::setDarkMode(bool dark)
{
    // Switches the application's theme and stores the choice under "theme".
    if (const auto theme = ServiceLocator::instance().find<ThemeService>())
        theme->setDarkMode(dark);
    // Runs even when no ThemeService is found, so observers of the AuthController are notified on
    // each toggle.
    m_auth->notifyObservers();
}

void EndDrawerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the areas that the header and the logout row leave unpainted.
    p.fillRect(rect(), colors::accent);
}

} // namespace velmo
