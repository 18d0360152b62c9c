/*
 * Draws a one-line, tappable field that shows a handle-style name and a trailing icon, and reports
 * the tap through the callback handed to TapArea. setName derives the display string from the raw
 * name, and refit cuts that string to the current width. paintEvent draws only the cut result, so
 * whatever changes the name or the width has to go through refit first. A theme change needs just
 * a repaint, since the decoration is looked up on each paint.
 */
#include "members/users_selection_text_field.h"

#include "constants/box_decorations.h"
#include "constants/colors.h"
#include "constants/members_style.h"
#include "kit/current_theme.h"
#include "kit/focus_ring.h"
#include "kit/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmo {

using namespace memberslook;

namespace {

constexpr int kTextPadding = 16;

} // namespace

UsersSelectionTextField::UsersSelectionTextField(const QString &label, std::function<void()> action, QWidget *parent)
    : TapArea(label, std::move(action), parent), m_label(label), m_textFont(montserrat(fieldTextSize, 600)),
      m_iconFont(materialIcons(fieldIconSize))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    observeTheme(this, [this] { update(); });
    refit();
}

void UsersSelectionTextField::setName(const QString &name)
{
    m_name = name;
    // Must be set before refit, which elides m_shown and not m_name. "ana" becomes "@ana", while
    // an empty name gives an empty string and no lone "@".
    m_shown = name.isEmpty() ? QString() : QStringLiteral("@") + name;
    setAccessibleDescription(m_shown);
    refit();
    update();
}

QSize UsersSelectionTextField::sizeHint() const
{
    return {fieldWidth, fieldHeight};
}

QSize UsersSelectionTextField::minimumSizeHint() const
{
    return {fieldWidth / 3, fieldHeight};
}

void UsersSelectionTextField::resizeEvent(QResizeEvent *event)
{
    TapArea::resizeEvent(event);
    refit();
}

void UsersSelectionTextField::refit()
{
    // The 8 equals the 4 px that paintEvent insets the box on each side, so the text ends before
    // the icon. A width of 450 leaves 410 minus the icon size. In a very narrow field the result
    // goes negative, hence the clamp to 0 below.
    const int room = width() - 2 * kTextPadding - fieldIconSize - 8;
    m_elided = QFontMetrics(m_textFont).elidedText(m_shown, Qt::ElideRight, qMax(0, room));
}

void UsersSelectionTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BoxDecoration &decoration = themeBoxDecoration();
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
    paintBoxDecoration(p, box, decoration);
    if (showsFocusRing(this)) {
        p.setPen(QPen(colors::accent, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Insetting the ring by 3 and shrinking its radius by the same 3 keeps its corners
        // concentric with the box.
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), decoration.radius - 3, decoration.radius - 3);
    }
    const QRect inner = box.toRect().adjusted(kTextPadding, 0, -kTextPadding, 0);
    p.setPen(colors::accent);
    p.setFont(m_textFont);
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, m_elided);
    p.setFont(m_iconFont);
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, QString(QChar(personAddIcon)));
}

} // namespace velmo
