/*
 * Creates blank spacer widgets and remembers each with its share and direction, so that one
 * screen-resize callback can recompute them all. A new gap is also sized at once, so it has its
 * proper extent before any resize happens.
 */
#include "members/window_gaps.h"

#include "kit/screen_size.h"

namespace velmo {

WindowGaps::WindowGaps(QWidget *owner) : QObject(owner), m_owner(owner)
{
    onScreenResize(owner, [this] { resizeAll(); });
}

QWidget *WindowGaps::vertical(qreal share, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    m_gaps.append({widget, share, true});
    resizeGap(m_gaps.constLast());
    return widget;
}

QWidget *WindowGaps::horizontal(qreal share, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    m_gaps.append({widget, share, false});
    resizeGap(m_gaps.constLast());
    return widget;
}

void WindowGaps::resizeGap(const Gap &gap) const
{
    // The gap's parent owns the widget and may delete it first. The QPointer is then null, and the
    // stale entry is skipped.
    if (!gap.widget)
        return;
    const QSize window = screenSize(m_owner);
    // Only one dimension is fixed, and the layout decides the other. A vertical share of 0.05 in
    // an 800 px high window gives 40 px.
    if (gap.vertical)
        gap.widget->setFixedHeight(qRound(window.height() * gap.share));
    else
        gap.widget->setFixedWidth(qRound(window.width() * gap.share));
}

void WindowGaps::resizeAll() const
{
    for (const Gap &gap : m_gaps)
        resizeGap(gap);
}

} // namespace velmo
