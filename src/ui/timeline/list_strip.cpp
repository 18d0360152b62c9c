/*
 * Lets the user set the width of the task list by clicking or dragging two stacked buttons. A
 * StripButton tells a click from a drag by the distance moved and emits dragged() with the
 * pointer's x in the window; ListStrip turns either into setIssuesListWidth() on the controller.
 * It does not resize itself here.
 */
#include "timeline/list_strip.h"

#include "constants/gantt_chart_style.h"
#include "controllers/gantt_chart_controller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

using namespace Qt::StringLiterals;

StripButton::StripButton(QWidget *parent) : QToolButton(parent)
{
    // A click on the strip leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
}

void StripButton::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position();
    m_dragging = false;
    QToolButton::mousePressEvent(event);
}

void StripButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QToolButton::mouseMoveEvent(event);
    if (!m_dragging && (event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        setDown(false); // a drag is not a click
    }
    if (m_dragging)
        Q_EMIT dragged(event->scenePosition().x());
}

void StripButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class does not see the release that ends a drag, so no clicked() follows and the
    // dragged width stays.
    if (std::exchange(m_dragging, false)) {
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

void StripButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), underMouse() || isDown() ? gantt::stripHover : gantt::stripBackground);
    // A small triangle pointing the way the list goes.
    const bool left = arrowType() == Qt::LeftArrow;
    const QPointF c = QRectF(rect()).center();
    // In a button 20 wide and 300 high, s is 5: the left arrow has its tip at x = 7, its base at x
    // = 13, and is 10 high.
    const double s = std::min(width(), height()) * 0.25;
    QPainterPath arrow;
    if (left) {
        arrow.moveTo(c.x() - s * 0.6, c.y());
        arrow.lineTo(c.x() + s * 0.6, c.y() - s);
        arrow.lineTo(c.x() + s * 0.6, c.y() + s);
    } else {
        arrow.moveTo(c.x() + s * 0.6, c.y());
        arrow.lineTo(c.x() - s * 0.6, c.y() - s);
        arrow.lineTo(c.x() - s * 0.6, c.y() + s);
    }
    arrow.closeSubpath();
    p.fillPath(arrow, gantt::stripArrow);
}

ListStrip::ListStrip(GanttChartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_collapse(new StripButton(this)), m_expand(new StripButton(this))
{
    m_collapse->setArrowType(Qt::LeftArrow);
    m_collapse->setAccessibleName(u"Collapse the task list"_s);
    m_collapse->setToolTip(u"Collapse the task list"_s);
    m_expand->setArrowType(Qt::RightArrow);
    m_expand->setAccessibleName(u"Widen the task list"_s);
    m_expand->setToolTip(u"Widen the task list"_s);
    connect(m_collapse, &QToolButton::clicked, this,
            [this] { m_controller.setIssuesListWidth(gantt::collapsedListWidth); });
    connect(m_expand, &QToolButton::clicked, this, [this] { m_controller.setIssuesListWidth(windowWidth()); });
    for (StripButton *button : {m_collapse, m_expand}) {
        // Both halves drag alike; only their clicks differ.
        connect(button, &StripButton::dragged, this,
                [this](double x) { m_controller.setIssuesListWidth(widthForDrag(x, windowWidth())); });
    }
}

double ListStrip::widthForDrag(double windowX, double windowWidth)
{
    double width = windowX;
    if (windowWidth < width)
        width = windowWidth;
    // The lower limit comes last and so wins. In a window 800 wide, a drag to 900 gives 800 and
    // one to -15 gives the collapsed width, which also holds if the window is narrower than that.
    if (width < gantt::collapsedListWidth)
        width = gantt::collapsedListWidth;
    return width;
}

double ListStrip::windowWidth() const
{
    return window()->width();
}

void ListStrip::resizeEvent(QResizeEvent *)
{
    const int half = height() / 2;
    m_collapse->setGeometry(0, 0, width(), half);
    // The lower half takes the remainder, so a height of 301 splits into 150 and 151 without a
    // gap.
    m_expand->setGeometry(0, half, width(), height() - half);
}

} // namespace velmo
