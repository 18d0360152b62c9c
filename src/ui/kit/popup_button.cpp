/*
 * Draws a dialog button whose size is a share of the window it sits in. relayout() fixes the size
 * from screenSize(), once in the constructor and again whenever the resize watcher calls back. A
 * click runs the stored action.
 */
#include "kit/popup_button.h"

#include "constants/box_decorations.h"
#include "constants/colors.h"
#include "constants/sizes.h"
#include "kit/box_shadow_effect.h"
#include "kit/focus_ring.h"
#include "kit/fonts.h"
#include "kit/screen_size.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmo {

PopupButton::PopupButton(const QString &label, std::function<void()> action, QWidget *parent)
    : QPushButton(label, parent), m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(montserrat(sizes::popupButtonLabelSize, 600));
    setGraphicsEffect(new BoxShadowEffect(brownishBoxDecoration, this));
    connect(this, &QPushButton::clicked, this, [this] {
        // An empty std::function would throw when called, so a button without an action simply
        // does nothing.
        if (m_action)
            m_action();
    });
    // The watcher is a child of this button and is destroyed with it, so capturing this is fine.
    onScreenResize(this, [this] { relayout(); });
    // onScreenResize() does not call back on registration, so the first size has to be set here.
    relayout();
}

QSize PopupButton::sizeFor(const QSize &window)
{
    // A window exactly narrowBelow wide already gets the wide share. With shares of 10 % and 5 %,
    // a window of 1280 by 800 gives 128 by 40.
    const qreal share = window.width() >= sizes::narrowBelow ? sizes::popupButtonWideShare
                                                               : sizes::popupButtonNarrowShare;
    return {qRound(window.width() * share), qRound(window.height() * sizes::popupButtonHeightShare)};
}

QSize PopupButton::sizeHint() const
{
    return sizeFor(screenSize(this));
}

void PopupButton::relayout()
{
    // Fixing the size stops layouts from stretching the button, but it also means each window
    // change has to come through here.
    setFixedSize(sizeHint());
}

void PopupButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BoxDecoration &d = brownishBoxDecoration;
    QColor fill = d.fill;
    if (isDown())
        fill = fill.darker(112);
    else if (underMouse())
        fill = fill.lighter(108);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), d.radius, d.radius);
    if (showsFocusRing(this)) {
        p.setPen(QPen(colors::white, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Taking the 3 pixel inset off the radius as well keeps the ring's corners parallel to the
        // box's.
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), d.radius - 3, d.radius - 3);
    }
    p.setPen(colors::white);
    p.setFont(font());
    // Leaves 6 pixels free at each side; a longer label is cut with an ellipsis to fit between
    // them.
    const QRect area = rect().adjusted(6, 0, -6, 0);
    p.drawText(area, Qt::AlignCenter, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, area.width()));
}

PopupButton *popupButton(std::function<void()> action, const QString &label, QWidget *parent)
{
    return new PopupButton(label, std::move(action), parent);
}

} // namespace velmo
