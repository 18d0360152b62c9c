/*
 * Draws a raised close button and wraps it in a row for dialogs. A click asks the navigation
 * service to go back, so the button needs no pointer to its dialog. Painting is done entirely
 * here, while the shadow comes from a graphics effect that shares kRaised with the painted shape.
 */
#include "kit/pop_up_close_button.h"

#include "constants/box_decorations.h"
#include "constants/colors.h"
#include "constants/icons.h"
#include "constants/sizes.h"
#include "kit/box_shadow_effect.h"
#include "kit/focus_ring.h"
#include "kit/fonts.h"
#include "services/navigation.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velmo {

namespace {

// A raised button's shadow.
const BoxDecoration kRaised{colors::lightRed, 4, QColor::fromRgba(0x3D000000), {0, 2}, 4};

} // namespace

PopUpCloseButton::PopUpCloseButton(QWidget *parent) : QPushButton(parent)
{
    setAccessibleName(QStringLiteral("Close dialog"));
    setToolTip(QStringLiteral("Close"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The button takes focus from the Tab key but not from a click, so pressing it leaves the
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    setGraphicsEffect(new BoxShadowEffect(kRaised, this));
    connect(this, &QPushButton::clicked, this, [] {
        // Looked up at click time, since the service may be absent; then nothing happens.
        if (Navigation *screens = navigation())
            screens->back();
    });
}

QSize PopUpCloseButton::sizeHint() const
{
    return {sizes::closeButtonSize + 8, sizes::closeButtonSize};
}

void PopUpCloseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors::lightRed;
    // Pressed is tested before hovered, because the pointer is normally over the button during a
    // press and the darker fill has to win.
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.lighter(106);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The radius comes from the shadow's decoration, so the corners of fill and shadow agree.
    p.drawRoundedRect(QRectF(rect()), kRaised.radius, kRaised.radius);
    if (showsFocusRing(this)) {
        p.setPen(QPen(colors::white, 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The ring is drawn 2 pixels inside the edge so that the widget's bounds do not clip it.
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 3, 3);
    }
    p.setPen(colors::white);
    p.setFont(materialIcons(sizes::closeIconSize));
    p.drawText(rect(), Qt::AlignCenter, icons::glyph(icons::close));
}

QWidget *popUpCloseButton(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 4, 6);
    layout->addStretch(1);
    // The row owns the button, so deleting the row deletes both.
    layout->addWidget(new PopUpCloseButton(row));
    return row;
}

} // namespace velmo
