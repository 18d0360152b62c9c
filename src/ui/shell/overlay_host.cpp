/*
 * Keeps one Layer for the shown screen, last in m_layers, and one for each suspended screen below
 * it. A layer lists its dialogs in opening order and has at most one drawer. The barriers and
 * frames are children of the surface and delete themselves, so layers hold weak pointers that
 * prune() clears out before use. Navigator moves between layers with suspendLayer(), dropLayer()
 * and clear(), while the snack bar and its single timer stand outside them. A resize of the
 * surface, seen through the event filter, lays everything out again.
 */
#include "shell/overlay_host.h"

#include "kit/kept_clear.h"
#include "kit/screen_size.h"

#include "shell/overlay_parts.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velmo {

namespace {

constexpr int kDefaultDrawerWidth = 304;
constexpr int kSnackBarMaxWidth = 600;
constexpr int kSnackBarMargin = 16;

} // namespace

OverlayHost &OverlayHost::instance()
{
    static OverlayHost host;
    return host;
}

OverlayHost::OverlayHost()
{
    // m_layers is never empty, since current() takes its last element unchecked: attach() and
    // clear() put a fresh layer in, and dropLayer() keeps the last one.
    m_layers.append(Layer{});
    m_snackTimer = new QTimer(this);
    m_snackTimer->setSingleShot(true);
    connect(m_snackTimer, &QTimer::timeout, this, &OverlayHost::removeSnackBar);
    // A control the user may press next that appears or moves pushes the snack bar out of its way.
    connect(&KeptClearControls::instance(), &KeptClearControls::changed, this, &OverlayHost::layoutSnackBar);
    // layoutSnackBar() looks for controls in the top dialog, so a change of dialogs can move the
    // bar.
    connect(this, &OverlayHost::dialogsChanged, this, &OverlayHost::layoutSnackBar);
}

OverlayHost::~OverlayHost() = default;

void OverlayHost::attach(QWidget *surface)
{
    if (m_surface == surface)
        return;
    if (m_surface) {
        m_surface->removeEventFilter(this);
        for (Layer &layer : m_layers)
            closeLayer(layer);
        removeSnackBar();
    }
    // The old overlays were closed above while their layers were still listed; the new surface
    // starts with one empty layer.
    m_layers = {Layer{}};
    m_surface = surface;
    setMainSurface(surface);
    if (surface)
        surface->installEventFilter(this);
    Q_EMIT dialogsChanged();
    Q_EMIT drawerChanged();
}

OverlayHost::Layer &OverlayHost::current()
{
    prune(m_layers.last());
    return m_layers.last();
}

// Cannot prune, so the const readers built on it check for null barriers and closing drawers
// themselves.
const OverlayHost::Layer &OverlayHost::current() const
{
    return m_layers.last();
}

// Drops barriers that are deleted or have lost their dialog. A closing drawer is only forgotten
// here: the frame ends its slide and deletes itself.
void OverlayHost::prune(Layer &layer) const
{
    layer.dialogs.removeIf([](const QPointer<DialogBarrier> &b) { return b.isNull() || !b->dialog(); });
    if (layer.drawer && layer.drawer->isClosing())
        layer.drawer.clear();
}

// ----- dialogs -----

void OverlayHost::openDialog(QWidget *dialog)
{
    Q_ASSERT(dialog);
    if (!m_surface) {
        qWarning("OverlayHost: no surface to show a dialog on");
        dialog->deleteLater();
        return;
    }
    // Read before the barrier exists, because focusDialog() below moves the focus. closeDialog()
    // gives it back.
    QPointer<QWidget> focusBefore = QApplication::focusWidget();
    auto *barrier = new DialogBarrier(m_surface, dialog);
    barrier->returnFocus = focusBefore;
    // Only the top dialog answers Escape, even if the focus is still in a barrier further down.
    connect(barrier, &DialogBarrier::escapePressed, this, [this, barrier] {
        if (topDialog() == barrier->dialog())
            closeTopDialog();
    });
    connect(barrier, &DialogBarrier::dialogGone, this, &OverlayHost::dialogsChanged);
    // A dialog that hides itself, as QWidget::close() does, is closed here like any other, so no
    // empty barrier stays over the screen.
    connect(barrier, &DialogBarrier::dialogHidden, this, [this, barrier] { closeDialog(barrier->dialog()); });
    current().dialogs.append(barrier);
    barrier->show();
    barrier->raise();
    raiseSnackBar();
    barrier->focusDialog();
    Q_EMIT dialogsChanged();
}

bool OverlayHost::closeTopDialog()
{
    Layer &layer = current();
    if (layer.dialogs.isEmpty())
        return false;
    // current() has just pruned the layer, so the last barrier and its dialog both exist.
    return closeDialog(layer.dialogs.last()->dialog());
}

bool OverlayHost::closeDialog(QWidget *dialog)
{
    if (!dialog)
        return false;
    // Searches the suspended layers too, so a dialog can be closed while another screen covers its
    // own.
    for (Layer &layer : m_layers) {
        prune(layer);
        for (qsizetype i = 0; i < layer.dialogs.size(); ++i) {
            DialogBarrier *barrier = layer.dialogs.at(i);
            if (barrier->dialog() != dialog)
                continue;
            // Taken off the list before dismiss(), so whatever runs while the barrier hides no
            // longer finds this dialog open.
            layer.dialogs.removeAt(i);
            const QPointer<QWidget> returnFocus = barrier->returnFocus;
            barrier->dismiss();
            // Focus moves only when the shown layer changed; a close on a suspended screen must
            // not take it from the current one. The next dialog down comes first, then the widget
            // that had the focus before, if it still exists and is visible.
            if (&layer == &m_layers.last()) {
                if (!layer.dialogs.isEmpty())
                    layer.dialogs.last()->focusDialog();
                else if (returnFocus && returnFocus->isVisible())
                    returnFocus->setFocus(Qt::PopupFocusReason);
            }
            Q_EMIT dialogsChanged();
            return true;
        }
    }
    return false;
}

QWidget *OverlayHost::topDialog() const
{
    for (auto it = current().dialogs.crbegin(); it != current().dialogs.crend(); ++it) {
        if (*it && (*it)->dialog())
            return (*it)->dialog();
    }
    return nullptr;
}

int OverlayHost::dialogCount() const
{
    int n = 0;
    for (const auto &b : current().dialogs) {
        if (b && b->dialog())
            ++n;
    }
    return n;
}

// ----- drawers -----

void OverlayHost::openDrawer(Qt::Edge edge, QWidget *content, int width)
{
    Q_ASSERT(content);
    Q_ASSERT(edge == Qt::LeftEdge || edge == Qt::RightEdge);
    if (!m_surface) {
        qWarning("OverlayHost: no surface to show a drawer on");
        content->deleteLater();
        return;
    }
    Layer &layer = current();
    // The old frame slides out by itself while the new one takes its place in the layer.
    if (layer.drawer)
        layer.drawer->slideOut();
    // Equal, positive minimum and maximum widths count as a fixed width. Content fixed at 360
    // gives 360; content free to stretch gives 304.
    if (width <= 0) {
        width = content->minimumWidth() == content->maximumWidth() && content->minimumWidth() > 0
            ? content->minimumWidth()
            : kDefaultDrawerWidth;
    }
    auto *frame = new DrawerFrame(m_surface, edge, content, width);
    // A frame sliding out can still report Escape; the comparison keeps it from closing the drawer
    // that replaced it.
    connect(frame, &DrawerFrame::dismissRequested, this, [this, frame] {
        if (current().drawer == frame)
            closeDrawer();
    });
    connect(frame, &DrawerFrame::contentGone, this, &OverlayHost::drawerChanged);
    layer.drawer = frame;
    frame->show();
    frame->raise();
    // Dialogs opened before stay above the drawer.
    for (const auto &b : layer.dialogs) {
        if (b)
            b->raise();
    }
    raiseSnackBar();
    frame->setFocus(Qt::PopupFocusReason);
    frame->slideIn();
    Q_EMIT drawerChanged();
}

bool OverlayHost::closeDrawer()
{
    Layer &layer = current();
    if (!layer.drawer)
        return false;
    DrawerFrame *frame = layer.drawer;
    // Cleared first, so the drawer already counts as closed while it slides out.
    layer.drawer.clear();
    frame->slideOut();
    Q_EMIT drawerChanged();
    return true;
}

bool OverlayHost::isDrawerOpen(Qt::Edge edge) const
{
    const Layer &layer = current();
    return layer.drawer && !layer.drawer->isClosing() && layer.drawer->edge() == edge;
}

QWidget *OverlayHost::drawerContent() const
{
    const Layer &layer = current();
    return layer.drawer && !layer.drawer->isClosing() ? layer.drawer->content() : nullptr;
}

bool OverlayHost::closeTopOverlay()
{
    // The drawer is tried only when no dialog was closed, so one call closes one overlay.
    return closeTopDialog() || closeDrawer();
}

// ----- screens -----

void OverlayHost::suspendLayer()
{
    // Hides the current layer's overlays before the empty layer for the new screen becomes
    // current.
    setLayerVisible(current(), false);
    m_layers.append(Layer{});
}

void OverlayHost::dropLayer()
{
    closeLayer(current());
    // With a single layer there is no screen below to return to; it stays, now empty.
    if (m_layers.size() > 1) {
        m_layers.removeLast();
        setLayerVisible(current(), true);
    }
    Q_EMIT dialogsChanged();
    Q_EMIT drawerChanged();
}

void OverlayHost::clear()
{
    for (Layer &layer : m_layers)
        closeLayer(layer);
    m_layers = {Layer{}};
    Q_EMIT dialogsChanged();
    Q_EMIT drawerChanged();
}

// Unlike closeDrawer(), hides the drawer at once without a slide, because its screen is going
// away. The caller removes or resets the layer and emits the signals.
void OverlayHost::closeLayer(Layer &layer)
{
    for (const auto &b : layer.dialogs) {
        if (b)
            b->dismiss();
    }
    layer.dialogs.clear();
    if (layer.drawer) {
        layer.drawer->hide();
        layer.drawer->deleteLater();
    }
    layer.drawer.clear();
}

void OverlayHost::setLayerVisible(Layer &layer, bool visible)
{
    // Makes the unchecked use of the barriers below valid.
    prune(layer);
    if (layer.drawer) {
        layer.drawer->relayout();
        layer.drawer->setVisible(visible);
        // The drawer is raised first and the dialogs after it in opening order, which restores the
        // stacking they had.
        if (visible)
            layer.drawer->raise();
    }
    for (const auto &b : layer.dialogs) {
        b->relayout();
        b->setVisible(visible);
        if (visible)
            b->raise();
    }
    if (visible) {
        raiseSnackBar();
        if (!layer.dialogs.isEmpty())
            layer.dialogs.last()->focusDialog();
    }
}

// ----- snack bars -----

void OverlayHost::showSnackBar(QWidget *snackBar, int durationMs)
{
    Q_ASSERT(snackBar);
    if (!m_surface) {
        qWarning("OverlayHost: no surface to show a snack bar on");
        snackBar->deleteLater();
        return;
    }
    // Also stops the old timer, which would otherwise take the new bar away too early.
    removeSnackBar();
    // Reparenting hides a widget, hence the show() below.
    snackBar->setParent(m_surface, Qt::Widget);
    m_snackBar = snackBar;
    layoutSnackBar();
    snackBar->show();
    snackBar->raise();
    snackBar->installEventFilter(this);
    m_snackTimer->start(durationMs);
}

QWidget *OverlayHost::currentSnackBar() const
{
    return m_snackBar;
}

void OverlayHost::removeSnackBar()
{
    m_snackTimer->stop();
    if (m_snackBar) {
        m_snackBar->hide();
        m_snackBar->deleteLater();
    }
    m_snackBar.clear();
}

void OverlayHost::raiseSnackBar()
{
    if (m_snackBar)
        m_snackBar->raise();
}

void OverlayHost::layoutSnackBar()
{
    if (!m_snackBar || !m_surface)
        return;
    // A surface 1000 wide leaves room for 968, so the bar is 600 wide; one 400 wide gives 368.
    const int room = m_surface->width() - 2 * kSnackBarMargin;
    const int width = qMax(0, qMin(kSnackBarMaxWidth, qMin(m_snackBar->maximumWidth(), room)));
    // The height depends on the width, so it comes second. Without a usable height for that width,
    // the size hint decides.
    int height = m_snackBar->hasHeightForWidth() ? m_snackBar->heightForWidth(width) : -1;
    if (height <= 0)
        height = m_snackBar->sizeHint().height();
    height = qMax(height, m_snackBar->minimumHeight());
    // Bottom centre, lifted above every control on the screen (or in its top
    // dialog) that the user may press next, so that it never hides one.
    QRect bar((m_surface->width() - width) / 2, m_surface->height() - kSnackBarMargin - height, width, height);
    const QWidget *top = topDialog();
    const QWidget *within = top ? top : m_surface.data();
    const QList<QRect> controls = KeptClearControls::instance().areasIn(m_surface, within);
    // Lifting the bar over one control can bring it against another, so the pass repeats until
    // nothing moves. On a surface 1000 high, a bar 50 high starts at 934; a control from 900 to
    // 959 moves its bottom row to 883, leaving 16 rows free. Each move goes strictly upwards and
    // stops once the top reaches 0, so the loop ends.
    for (bool lifted = true; lifted;) {
        lifted = false;
        for (const QRect &control : controls) {
            if (bar.top() > 0 && bar.intersects(control.adjusted(0, -kSnackBarMargin, 0, 0))) {
                bar.moveBottom(control.top() - kSnackBarMargin - 1);
                lifted = true;
            }
        }
    }
    // With no room left above the controls, staying on the surface wins over keeping them clear.
    if (bar.top() < 0)
        bar.moveTop(0);
    m_snackBar->setGeometry(bar);
}

// ----- geometry -----

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    // Returns the base result rather than true, so the surface and the bar still handle the event
    // themselves.
    if (watched == m_surface && event->type() == QEvent::Resize)
        layoutOverlays();
    else if (watched == m_snackBar && event->type() == QEvent::LayoutRequest)
        layoutSnackBar();
    return QObject::eventFilter(watched, event);
}

void OverlayHost::layoutOverlays()
{
    // Suspended layers are laid out too, so their overlays already fit when their screen returns.
    for (Layer &layer : m_layers) {
        prune(layer);
        for (const auto &b : layer.dialogs)
            b->relayout();
        if (layer.drawer)
            layer.drawer->relayout();
    }
    // Drawers still sliding out are children of the surface too.
    if (m_surface) {
        for (DrawerFrame *frame : m_surface->findChildren<DrawerFrame *>(Qt::FindDirectChildrenOnly))
            frame->relayout();
    }
    layoutSnackBar();
}

} // namespace velmo
