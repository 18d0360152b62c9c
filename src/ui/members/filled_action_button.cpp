/*
 * Paints a push button itself instead of using the platform style. Its width is held in m_width
 * within fixed limits and applied as a fixed size, so layouts cannot stretch it. Each resize
 * elides the label and works out where label and icon go, and paintEvent only draws from those
 * stored results.
 */
#include "members/filled_action_button.h"

#include "constants/box_decorations.h"
#include "constants/colors.h"
#include "constants/members_style.h"
#include "kit/box_shadow_effect.h"
#include "kit/focus_ring.h"
#include "kit/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmo {

using namespace memberslook;

namespace {

// Raised by an elevation of 6.
const BoxDecoration kRaisedAccent{colors::accent, actionRadius, QColor::fromRgba(0x3B000000), {0, 3}, 9};

} // namespace

FilledActionButton::FilledActionButton(const QString &label, std::optional<char16_t> trailingIcon, int minWidth,
                                       int maxWidth, QWidget *parent)
    : QPushButton(label, parent), m_icon(trailingIcon), m_minWidth(minWidth), m_maxWidth(maxWidth),
      m_width(minWidth)
{
    setCursor(Qt::PointingHandCursor);
    // Repaints the button when the pointer enters or leaves; without it the lighter hover fill
    // could appear or vanish late.
    setAttribute(Qt::WA_Hover);
    setFont(montserrat(actionTextSize, 700));
    m_iconFont = materialIcons(manageIconSize);
    setGraphicsEffect(new BoxShadowEffect(kRaisedAccent, this));
    setFixedSize(sizeHint());
}

void FilledActionButton::setPreferredWidth(int width)
{
    const int clamped = qBound(m_minWidth, width, m_maxWidth);
    // An unchanged width stops here, so a caller may pass a new preferred width on each of its own
    // resizes without causing needless layout work.
    if (clamped == m_width)
        return;
    m_width = clamped;
    setFixedSize(sizeHint());
}

QSize FilledActionButton::sizeHint() const
{
    return {m_width, actionHeight};
}

QSize FilledActionButton::minimumSizeHint() const
{
    return sizeHint();
}

void FilledActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors::accent;
    // Pressed is tested first, because the pointer is normally over the button then as well.
    if (isDown())
        fill = fill.darker(112);
    else if (underMouse())
        fill = fill.lighter(108);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), actionRadius, actionRadius);
    if (showsFocusRing(this)) {
        p.setPen(QPen(colors::white, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The ring lies 4 inside the edge, with a smaller radius so that its corners follow the
        // outer ones.
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), actionRadius - 2, actionRadius - 2);
    }

    p.setPen(colors::white);
    p.setFont(font());
    p.drawText(m_labelRect, Qt::AlignVCenter | Qt::AlignLeft, m_shownLabel);
    if (m_icon) {
        p.setFont(m_iconFont);
        p.drawText(m_iconRect, Qt::AlignCenter, QString(QChar(*m_icon)));
    }
}

void FilledActionButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // The label, then the icon, centred together.
    const QFontMetrics metrics(font());
    const int gap = m_icon ? 12 : 0;
    const int iconWidth = m_icon ? manageIconSize : 0;
    // The 24 keeps at least 12 free at each side: without an icon, a button 300 wide leaves 276
    // for the label.
    m_shownLabel = metrics.elidedText(text(), Qt::ElideRight, width() - 24 - gap - iconWidth);
    const int labelWidth = metrics.horizontalAdvance(m_shownLabel);
    // The group is centred as one block: a label of 100 without an icon in 300 starts at (300 -
    // 100) / 2 = 100.
    const int x = (width() - labelWidth - gap - iconWidth) / 2;
    m_labelRect = QRect(x, 0, labelWidth, height());
    m_iconRect = QRect(x + labelWidth + gap, 0, iconWidth, height());
}

} // namespace velmo
