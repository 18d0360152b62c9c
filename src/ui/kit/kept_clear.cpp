/*
 * Keeps a process-wide list of controls and works out which rectangles of a surface they occupy.
 * Screens register a control through keepClearOfSnackBars(); the registry then filters its events
 * and emits changed(), after which a listener can ask areasIn() for fresh rectangles.
 */
#include "kit/kept_clear.h"

#include <QEvent>
#include <QWidget>

namespace velmo {

KeptClearControls &KeptClearControls::instance()
{
    static KeptClearControls *registry = new KeptClearControls;
    return *registry;
}

void KeptClearControls::add(QWidget *control, QSize centredArea)
{
    // Entries of destroyed controls have a null QPointer; they are dropped here, and areasIn()
    // skips those still in the list.
    m_entries.removeIf([](const Entry &e) { return e.control.isNull(); });
    m_entries.append({control, centredArea});
    control->installEventFilter(this);
    Q_EMIT changed();
}

void KeptClearControls::setCentredArea(QWidget *control, QSize centredArea)
{
    for (Entry &e : m_entries) {
        if (e.control == control && e.centredArea != centredArea) {
            e.centredArea = centredArea;
            Q_EMIT changed();
        }
    }
}

QList<QRect> KeptClearControls::areasIn(const QWidget *surface, const QWidget *within) const
{
    QList<QRect> areas;
    for (const Entry &e : m_entries) {
        QWidget *control = e.control;
        // mapTo() below needs surface to be an ancestor of the control, so this test must come
        // first.
        if (!control || !control->isVisible() || !within->isAncestorOf(control) || !surface->isAncestorOf(control))
            continue;
        QRect area(control->mapTo(surface, QPoint(0, 0)), control->size());
        // A default QSize is invalid and stands for the whole control.
        if (e.centredArea.isValid()) {
            const QSize size = e.centredArea.boundedTo(control->size());
            // A 24 by 24 area in a 200 by 40 control at the origin: the centre is (99, 19), so the
            // area starts at (87, 7).
            area = QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
        }
        areas.append(area);
    }
    return areas;
}

bool KeptClearControls::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        Q_EMIT changed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void keepClearOfSnackBars(QWidget *control, QSize centredArea)
{
    KeptClearControls::instance().add(control, centredArea);
}

} // namespace velmo
