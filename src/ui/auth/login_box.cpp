/*
 * Assembles the sign-in form as one column of items and passes what the person does to the shared
 * AuthController. Typed text stays in the fields until "Login Now" reads it, while the password's
 * visibility lives in the controller and comes back through refresh(). The constructor builds the
 * widgets and subscribes to the controller and the theme. The owner supplies the window height,
 * from which the column takes its size, the box its fixed size and the watermark its place.
 */
#include "auth/login_box.h"

#include "auth/auth_box_column.h"
#include "auth/auth_buttons.h"
#include "auth/auth_pop_up_text_field.h"
#include "constants/assets.h"
#include "constants/auth_sizes.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "controllers/auth_controller.h"
#include "kit/accessible_role.h"
#include "kit/current_theme.h"
#include "kit/decorated_box.h"
#include "kit/icon_button.h"
#include "kit/svg_icon.h"
#include "kit/tap_area.h"
#include "kit/txt.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace velmo {

namespace ui = sizes::auth;

namespace {

TxtOptions accentText()
{
    TxtOptions options;
    options.fontColor = colors::accent;
    return options;
}

// The "OR" text keeps its own width and the line, with stretch 1, takes the rest of the row.
QWidget *orRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ui::orGap);
    TxtOptions options;
    options.maxLines = 1;
    layout->addWidget(txt(ui::orSize, QStringLiteral("OR"), options, row));
    auto *divider = new QFrame(row);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    setAccessibleRole(divider, QAccessible::Separator);
    QPalette palette = divider->palette();
    // A plain QFrame line is drawn in the WindowText colour, so the palette entry sets the line's
    // colour.
    palette.setColor(QPalette::WindowText, colors::customSwatch(300));
    divider->setPalette(palette);
    layout->addWidget(divider, 1, Qt::AlignVCenter);
    return row;
}

// 450 x 70 in the theme box decoration: the Google picture and "Sign in with Google".
QWidget *googleSignInButton(std::function<void()> action, QWidget *parent)
{
    // The decorated box gives the look and the fixed size. The tap area fills it with no margins,
    // so the whole surface reacts and not just the picture and text.
    auto *box = DecoratedBox::themed(parent);
    box->setFixedSize(ui::googleButtonWidth, ui::googleButtonHeight);
    auto *fill = new QHBoxLayout(box);
    fill->setContentsMargins(0, 0, 0, 0);
    auto *tap = new TapArea(QStringLiteral("Sign in with Google"), std::move(action), box);
    tap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fill->addWidget(tap);

    auto *row = new QHBoxLayout(tap);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    auto *icon = new SvgIcon(assets::googleIcon, svgNaturalSize(assets::googleIcon).toSize(), std::nullopt, tap);
    // The picture and the label lie on top of the tap area; letting mouse events through them
    // keeps clicks on them working as clicks on the button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(ui::googleIconGap);
    TxtOptions options = accentText();
    options.maxLines = 1;
    auto *label = txt(ui::googleTextSize, QStringLiteral("Sign in with Google"), options, tap);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

} // namespace

LoginBox::LoginBox(std::shared_ptr<AuthController> auth, std::function<void()> showSignup,
                   std::function<void()> showReset, QWidget *parent)
    : QWidget(parent), m_auth(std::move(auth))
{
    setObjectName(QStringLiteral("loginBox"));
    m_watermark = new SvgIcon(assets::loginWatermark, svgNaturalSize(assets::loginWatermark).toSize(), std::nullopt,
                              this);
    m_watermark->setOpacity(ui::watermarkOpacity);
    // The watermark is decoration and must not take clicks.
    m_watermark->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_column = new AuthBoxColumn(this);
    m_column->addItem(txt(ui::headingSize, QStringLiteral("Welcome to Velmo"), accentText()));
    m_column->addGap(ui::gapAfterHeading);
    m_column->addItem(txt(ui::subtitleSize, QStringLiteral("Sign in to continue"), accentText()));
    m_column->addGap(ui::gapAfterSubtitle);

    m_email = authPopUpTextField(QStringLiteral("Email"));
    m_column->addItem(m_email);
    m_column->addGap(ui::gapAfterField);

    // The eye is made before the password field because the field takes it as an argument. A click
    // only changes the controller's value; the glyph and the obscured text follow in refresh().
    m_eye = new IconButton(icons::visibilityOff, ui::eyeIconSize, themeIconColor(), QStringLiteral("Show password"),
                           [this] { m_auth->togglePasswordVisibility(); });
    m_password = authPopUpTextField(QStringLiteral("Password"), m_auth->passwordVisibility()(), m_eye);
    m_column->addItem(m_password);
    m_column->addGap(ui::gapAfterField);

    m_forgot = authTextButton(QStringLiteral("Forgot password?"), std::move(showReset));
    m_column->addItem(m_forgot, Qt::AlignRight);
    m_column->addGap(ui::gapBeforeButtons);

    m_login = authFilledButton(QStringLiteral("Login Now"), [this] {
        m_auth->login(m_email->text().trimmed(), m_password->text().trimmed());
    });
    m_signup = authOutlinedButton(QStringLiteral("Signup"), std::move(showSignup));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(m_login);
    // The stretches of 1 and 2 split the spare width: with 90 px left over, 30 go between the
    // buttons and 60 after "Signup".
    buttons->addStretch(1);
    buttons->addWidget(m_signup);
    buttons->addStretch(2);
    m_column->addRow(buttons);

    m_column->addGap(ui::gapAroundOr);
    m_column->addItem(orRow(nullptr), {});
    m_column->addGap(ui::gapAroundOr);
    m_google = googleSignInButton([this] { m_auth->googleLogin(); }, nullptr);
    m_column->addItem(m_google);

    // Three sources lead to the same refresh(): the controller's general notification, the
    // visibility value and the theme. As refresh() sets everything from current state, being
    // called twice for one change does no harm.
    connect(m_auth.get(), &Controller::observersNotified, this, &LoginBox::refresh);
    m_auth->passwordVisibility().observe(this, [this] { refresh(); });
    observeTheme(this, [this] { refresh(); });
    // The first call brings the eye in line with the controller's present value, which need not be
    // the one its initial glyph and name stand for.
    refresh();
}

// The column must get the height first, because the box copies the size that results from it.
void LoginBox::setWindowHeight(qreal height)
{
    m_column->setWindowHeight(height);
    setFixedSize(m_column->size());
    // Needed besides resizeEvent(): a hidden widget gets its resize event only when shown, and an
    // unchanged size brings none.
    placeWatermark();
}

void LoginBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeWatermark();
}

// Centres the image across and puts its top at a share of the free height: for a box 600 high, an
// image 200 high and a share of 0.5, the top is at 200. When the image is taller than the box, the
// free height counts as 0 and the image starts at the top.
void LoginBox::placeWatermark()
{
    const QSize image = m_watermark->iconSize();
    m_watermark->setGeometry((width() - image.width()) / 2,
                             qRound(ui::watermarkTopShare * qMax(0, height() - image.height())), image.width(),
                             image.height());
    // Keeps the watermark beneath the form, its sibling in this box.
    m_watermark->lower();
}

void LoginBox::refresh()
{
    // The value 1 means the password is hidden; any other value counts as shown here.
    const bool hidden = m_auth->passwordVisibility()() == 1;
    m_password->setObscure(m_auth->passwordVisibility()());
    m_eye->setGlyph(hidden ? icons::visibilityOff : icons::visibility);
    // The name tells what a click will do, not the present state, so it reads "Show password"
    // while the text is hidden.
    m_eye->setAccessibleName(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    m_eye->setColor(themeIconColor());
}

} // namespace velmo
