/*
 * Two widgets that each cover the whole surface and take ownership of what they show by
 * reparenting it: one dims the surface around a centred dialog, the other slides a panel in from
 * an edge. Neither closes on user input by itself; it emits a signal, and the host answers with
 * dismiss() or slideOut(), after which the widget deletes itself. If its dialog or content is
 * removed from under it, it hides, deletes itself and reports that. The m_dismissed and m_closing
 * flags mark a widget on its way out, so that this is not reported as well.
 */
#include "shell/overlay_parts.h"

#include "kit/accessible_role.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velmo {

namespace {

// Alpha comes first in a QRgb: 0x8A of 0xFF is black at about 54 percent.
constexpr QRgb kBarrierColor = 0x8A000000;
// Room kept free around a dialog, as on a phone's screen edges.
constexpr int kDialogInsetX = 40;
constexpr int kDialogInsetY = 24;
constexpr int kDrawerSlideMs = 250;

// Asks for visibility relative to the dialog, so controls count even while the barrier itself is
// not shown yet.
bool isTabFocusable(const QWidget *w, const QWidget *within)
{
    return w && within->isAncestorOf(w) && w->isVisibleTo(within) && w->isEnabled()
        && (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

// ----- DialogBarrier -----

DialogBarrier::DialogBarrier(QWidget *surface, QWidget *dialog)
    : QWidget(surface), m_dialog(dialog), m_dialogObject(dialog)
{
    setObjectName(QStringLiteral("dialogBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    // Qt::Widget turns a dialog that would be a window of its own into a plain child. Reparenting
    // hides it, so it is shown again below.
    dialog->setParent(this, Qt::Widget);
    if (dialog->accessibleName().isEmpty() && !dialog->windowTitle().isEmpty())
        dialog->setAccessibleName(dialog->windowTitle());
    setAccessibleName(dialog->accessibleName());
    setAccessibleRole(this, QAccessible::Dialog);
    dialog->installEventFilter(this);
    dialog->show();
    relayout();
}

void DialogBarrier::relayout()
{
    if (QWidget *surface = parentWidget())
        setGeometry(surface->rect());
    if (!m_dialog)
        return;
    // A surface of 1200 x 1000 leaves 1120 x 952. A dialog that wants 1300 x 400 becomes 1120 wide
    // and starts at x = 40.
    const QSize room = size() - QSize(2 * kDialogInsetX, 2 * kDialogInsetY);
    QSize want = m_dialog->sizeHint();
    if (!want.isValid())
        want = m_dialog->size();
    want = want.expandedTo(m_dialog->minimumSizeHint()).expandedTo(m_dialog->minimumSize());
    want = want.boundedTo(m_dialog->maximumSize());
    // Never larger than the room left, unless the dialog insists on a minimum.
    want = want.boundedTo(room.expandedTo(m_dialog->minimumSize()));
    // Comes last because it needs the final width. Wrapped text may make the dialog higher than
    // the room computed above.
    if (m_dialog->hasHeightForWidth())
        want.setHeight(qMax(want.height(), m_dialog->heightForWidth(want.width())));
    const QPoint topLeft((width() - want.width()) / 2, (height() - want.height()) / 2);
    m_dialog->setGeometry(QRect(topLeft, want));
}

void DialogBarrier::dismiss()
{
    // Set before hiding, so the dialog's own hiding or deletion from here on sends no further
    // signal.
    m_dismissed = true;
    hide();
    deleteLater();
}

void DialogBarrier::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // Compared by address only, since a child being destroyed may no longer be a whole widget.
    if (event->removed() && event->child() == m_dialogObject && !m_dismissed) {
        m_dismissed = true;
        hide();
        deleteLater();
        Q_EMIT dialogGone();
    }
}

// Walks the focus chain, a ring through the whole window, from the dialog to its first control
// that takes Tab. Without one, the dialog or else the barrier takes the focus, so that keys do not
// go to the screen beneath. The loop count is only an upper bound.
void DialogBarrier::focusDialog()
{
    if (!m_dialog)
        return;
    QWidget *w = m_dialog;
    for (int i = 0; i < 10000; ++i) {
        w = w->nextInFocusChain();
        if (!w || w == m_dialog)
            break;
        if (isTabFocusable(w, m_dialog)) {
            w->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    if (m_dialog->focusPolicy() != Qt::NoFocus)
        m_dialog->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
}

// isHidden() is true only for a widget hidden explicitly. When a suspended layer hides the
// barrier, the dialog gets a Hide event as well but is not reported as closed.
bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog) {
        // The dialog's content changed size (an error text appeared, a list grew).
        if (event->type() == QEvent::LayoutRequest)
            relayout();
        // Hidden by itself, not along with the barrier.
        else if (event->type() == QEvent::Hide && m_dialog->isHidden() && !m_dismissed)
            Q_EMIT dialogHidden();
    }
    return QWidget::eventFilter(watched, event);
}

void DialogBarrier::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(kBarrierColor));
}

void DialogBarrier::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        event->accept();
        return;
    }
    // Keys the dialog's controls left unhandled end here instead of travelling on to the surface.
    event->accept();
}

void DialogBarrier::mousePressEvent(QMouseEvent *event)
{
    // A click beside the dialog is swallowed and does not close it, unlike one beside a drawer.
    event->accept();
}

void DialogBarrier::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void DialogBarrier::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void DialogBarrier::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

// Qt hands a Tab pressed in a child widget up through its parents, so this covers every control in
// the dialog. The result is true even when no control was found, which keeps the focus from
// leaving.
bool DialogBarrier::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab cycle through the dialog's controls only.
    if (!m_dialog)
        return true;
    QWidget *start = QApplication::focusWidget();
    // With the focus outside the barrier, the walk starts at the dialog, so Tab brings it back in.
    if (!start || !isAncestorOf(start))
        start = m_dialog;
    QWidget *w = start;
    for (int i = 0; i < 10000; ++i) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            break;
        if (isTabFocusable(w, m_dialog)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

// ----- DrawerFrame -----

DrawerFrame::DrawerFrame(QWidget *surface, Qt::Edge edge, QWidget *content, int width)
    : QWidget(surface), m_edge(edge), m_content(content), m_contentObject(content), m_width(width)
{
    setObjectName(edge == Qt::LeftEdge ? QStringLiteral("leftDrawer") : QStringLiteral("rightDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    content->setParent(this, Qt::Widget);
    // The drawer takes the focus: a screen reader names it after what it holds.
    setAccessibleName(content->accessibleName().isEmpty() ? QStringLiteral("Drawer") : content->accessibleName());
    setAccessibleRole(this, QAccessible::Pane);
    content->show();
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kDrawerSlideMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setProgress(v.toReal()); });
    // finished comes at the end of a slide in either direction; only a closing drawer is deleted.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            deleteLater();
    });
    relayout();
}

QRect DrawerFrame::panelRect() const
{
    // A panel wider than the surface is cut to it. On a surface 1000 wide, a right panel of 304
    // starts at 696.
    const int w = qMin(m_width, width());
    const int x = m_edge == Qt::LeftEdge ? 0 : width() - w;
    return QRect(x, 0, w, height());
}

void DrawerFrame::relayout()
{
    if (QWidget *surface = parentWidget())
        setGeometry(surface->rect());
    // Applying the same progress again puts the panel in the right place even in the middle of a
    // slide.
    setProgress(m_progress);
}

void DrawerFrame::setProgress(qreal progress)
{
    m_progress = progress;
    if (m_content) {
        QRect r = panelRect();
        // Progress runs from 0, fully outside, to 1, fully open. At 0.25 a panel of 304 has 228
        // hidden, so a left one sits at x = -228.
        const int hidden = qRound((1.0 - progress) * r.width());
        r.translate(m_edge == Qt::LeftEdge ? -hidden : hidden, 0);
        m_content->setGeometry(r);
    }
    update();
}

void DrawerFrame::slideIn()
{
    m_closing = false;
    m_animation->stop();
    // On a surface that is not visible the slide would go unseen, so the drawer opens at once.
    if (!parentWidget()->isVisible()) {
        setProgress(1.0);
        return;
    }
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(1.0);
    m_animation->start();
}

void DrawerFrame::slideOut()
{
    m_closing = true;
    m_animation->stop();
    // Clicks go through to the screen while the drawer slides away.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A hidden frame has nothing to animate and is deleted directly.
    if (!isVisible()) {
        deleteLater();
        return;
    }
    // Starts from the current progress, so a drawer closed halfway through opening turns back
    // without a jump.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

void DrawerFrame::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->removed() && event->child() == m_contentObject && !m_closing) {
        m_closing = true;
        hide();
        deleteLater();
        Q_EMIT contentGone();
    }
}

void DrawerFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor barrier = QColor::fromRgba(kBarrierColor);
    // The dimming follows the slide: at progress 0.5 it has half its full alpha.
    barrier.setAlphaF(barrier.alphaF() * m_progress);
    p.fillRect(rect(), barrier);
}

void DrawerFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        Q_EMIT dismissRequested();
    event->accept();
}

void DrawerFrame::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void DrawerFrame::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only a release outside the panel closes the drawer; clicks the content ignored arrive here
    // too and must not.
    if (!m_closing && !panelRect().contains(event->position().toPoint()))
        Q_EMIT dismissRequested();
}

void DrawerFrame::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace velmo
