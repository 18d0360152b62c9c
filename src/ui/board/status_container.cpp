/*
 * Paints a column's title on a rounded, shadowed bar whose height follows the window. sizeHint and
 * paintEvent both derive the shadow's room from kBar, so a change to the shadow reaches both.
 */
#include "board/status_container.h"

#include "constants/box_decorations.h"
#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "kit/fonts.h"
#include "kit/screen_size.h"

#include <QPainter>

namespace velmo {

namespace {

const BoxDecoration kBar{colors::accent, board::statusBarRadius, QColor::fromRgba(0x29000000), {0, 2}, 4};

} // namespace

StatusContainer::StatusContainer(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onScreenResize(this, [this] {
        setFixedHeight(sizeHint().height());
        update();
    });
    setFixedHeight(sizeHint().height());
}

QSize StatusContainer::sizeHint() const
{
    // The bar has a minimum height for low windows. The shadow's extent is added on top, because a
    // widget cannot paint outside its own rectangle.
    const int height = qMax(board::statusBarMinHeight, qRound(screenHeight(this) * board::statusBarHeightShare))
                       + 2 * qCeil(shadowExtent(kBar)) + 2;
    return QSize(200, height);
}

QSize StatusContainer::minimumSizeHint() const
{
    return QSize(80, sizeHint().height());
}

void StatusContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int inset = qCeil(shadowExtent(kBar));
    // No room is left above the bar; the larger gap below takes the shadow, which is shifted down
    // by 2.
    const QRectF box = QRectF(rect()).adjusted(inset, 0, -inset, -inset - 2);
    paintBoxDecoration(p, box, kBar);
    QFont font = montserrat(board::statusBarFontSize, 700, board::statusBarLetterSpacing);
    p.setFont(font);
    p.setPen(colors::white);
    // Capitals are wider, so the title is converted before it is cut. A box 200 wide allows 184
    // for text, leaving 8 at either side.
    const QString text = QFontMetrics(font).elidedText(m_title.toUpper(), Qt::ElideRight, qRound(box.width()) - 16);
    p.drawText(box, Qt::AlignCenter, text);
}

StatusContainer *statusContainer(const QString &title, QWidget *parent)
{
    return new StatusContainer(title, parent);
}

} // namespace velmo
