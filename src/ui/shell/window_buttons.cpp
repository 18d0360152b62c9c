/*
 * Draws the title-bar buttons and applies their actions to the real window around them. That
 * window is looked up with hostWindow(), because inside scaled content window() would return the
 * embedded widget. Each button also installs an event filter on it, which lets the maximise button
 * update its tooltip and glyph when the window state changes by other means than a click.
 */
#include "shell/window_buttons.h"

#include "shell/scaled_container.h"

#include "constants/sizes.h"
#include "kit/focus_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace velmo {

void toggleMaximized(QWidget *window)
{
    if (!window)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

namespace {

QString nameOf(WindowButton::Kind kind)
{
    switch (kind) {
    case WindowButton::Kind::Minimize:
        return QStringLiteral("Minimize");
    case WindowButton::Kind::Maximize:
        return QStringLiteral("Maximize");
    case WindowButton::Kind::Close:
        return QStringLiteral("Close");
    }
    return {};
}

} // namespace

WindowButton::WindowButton(Kind kind, const WindowButtonColors &colors, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_colors(colors)
{
    setAccessibleName(nameOf(kind));
    setToolTip(nameOf(kind));
    // Reachable with Tab, but a mouse click does not pull the focus away from the content.
    setFocusPolicy(Qt::TabFocus);
    // Hover repaints the button as the pointer enters and leaves, which the colours chosen through
    // underMouse() depend on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(this, &QAbstractButton::clicked, this, &WindowButton::act);
    watchWindow();
}

QSize WindowButton::sizeHint() const
{
    return {sizes::windowButtonWidth, sizes::titleBarHeight};
}

void WindowButton::act()
{
    QWidget *w = hostWindow(this);
    switch (m_kind) {
    case Kind::Minimize:
        w->showMinimized();
        break;
    case Kind::Maximize:
        toggleMaximized(w);
        break;
    case Kind::Close:
        // close() sends a close event, so the window can still refuse.
        w->close();
        break;
    }
}

void WindowButton::watchWindow()
{
    QWidget *w = hostWindow(this);
    if (w == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = w;
    // A button without a parent is its own window and needs no filter on itself.
    if (m_window && m_window != this)
        m_window->installEventFilter(this);
}

bool WindowButton::event(QEvent *event)
{
    // The host window can change when the button gets a new parent, or when an ancestor is moved
    // elsewhere and shown again, so both events trigger a fresh lookup.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return QAbstractButton::event(event);
}

bool WindowButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_kind == Kind::Maximize) {
        setToolTip(m_window->isMaximized() ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
        update();
    }
    // Returning false lets the window go on to process the event itself.
    return false;
}

QColor WindowButton::currentBackground() const
{
    // Pressed wins over hovered; keyboard focus with a visible ring looks the same as hover.
    // currentIconColor() follows the same order so that icon and background match.
    if (isDown())
        return m_colors.mouseDown;
    if (underMouse() || showsFocusRing(this))
        return m_colors.mouseOver;
    return Qt::transparent;
}

QColor WindowButton::currentIconColor() const
{
    if (isDown())
        return m_colors.iconMouseDown;
    if (underMouse() || showsFocusRing(this))
        return m_colors.iconMouseOver;
    return m_colors.icon;
}

void WindowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentBackground());

    const qreal s = 10; // glyph size
    const QPointF c(width() / 2.0, height() / 2.0);
    // The half-pixel offset puts the one-pixel lines on pixel centres, keeping them sharp. For a
    // width of 46 the centre is 23, so the box runs from 18.5 to 28.5.
    const QRectF box(std::floor(c.x() - s / 2) + 0.5, std::floor(c.y() - s / 2) + 0.5, s, s);
    QPen pen(currentIconColor(), 1.0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (m_kind) {
    case Kind::Minimize:
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case Kind::Maximize:
        if (hostWindow(this)->isMaximized()) {
            // The restore glyph is an 8 x 8 front square at the bottom left, plus only those parts
            // of a second square, shifted by 2 up and right, that the front one leaves visible.
            const QRectF front = box.adjusted(0, 2, -2, 0);
            p.drawRect(front);
            p.drawPolyline(QList<QPointF>{{box.left() + 2, box.top() + 2},
                                          {box.left() + 2, box.top()},
                                          {box.right(), box.top()},
                                          {box.right(), box.bottom() - 2},
                                          {box.right() - 2, box.bottom() - 2}});
        } else {
            p.drawRect(box);
        }
        break;
    case Kind::Close:
        // Only the diagonals need smoothing; the straight glyphs are drawn without it.
        p.setRenderHint(QPainter::Antialiasing);
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
}

QWidget *windowButtons(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WindowButton(WindowButton::Kind::Minimize, titleBarButtonColors, row));
    layout->addWidget(new WindowButton(WindowButton::Kind::Maximize, titleBarButtonColors, row));
    layout->addWidget(new WindowButton(WindowButton::Kind::Close, titleBarClosingButtonColors, row));
    return row;
}

} // namespace velmo
