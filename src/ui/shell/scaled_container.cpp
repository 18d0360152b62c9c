/*
 * Shows one content widget either as a plain child or magnified through a graphics view. Each
 * resize runs relayout(), which picks the layout width from the breakpoints, switches between the
 * two modes if needed and announces a changed layout size. A non-null m_proxy is what marks
 * scaling mode, and both switches test it so that repeated calls do nothing. The content changes
 * parent on every switch, so focus is saved before and restored after.
 */
#include "shell/scaled_container.h"

#include "constants/colors.h"
#include "constants/sizes.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <utility>

namespace velmo {

namespace {

// From which window width each breakpoint applies, and whether it lays the
// content out at its own width and scales it (autoscale) or at the real width.
struct Breakpoint {
    int from;
    bool autoscale;
};
// Must stay in ascending order, since layoutWidthFor() keeps the last entry that the real width
// reaches. A width of 900 is laid out at 800, 1100 at 1000, and 1300 stays 1300; below 450 no
// entry matches and the real width is used.
constexpr Breakpoint kBreakpoints[] = {
    {450, false},  // mobile
    {800, true},   // tablet
    {1000, true},  // tablet
    {1200, false}, // desktop
    {sizes::scaleAboveWidth, true}, // 4K
};

} // namespace

// The proxy that shows the content while scaling; before each frame it makes
// sure no effect inside the content is on.
class ScalingProxy : public QGraphicsProxyWidget {
public:
    explicit ScalingProxy(ScaledContainer *owner) : m_owner(owner) { }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        m_owner->suspendEffects();
        QGraphicsProxyWidget::paint(painter, option, widget);
    }

private:
    ScaledContainer *m_owner;
};

ScaledContainer::ScaledContainer(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    Q_ASSERT(content);
    content->setParent(this);
    content->move(0, 0);
}

ScaledContainer::~ScaledContainer()
{
    // The scene owns the proxy and with it the content while scaling; both go
    // with this widget's children either way.
    if (m_proxy && m_content)
        m_proxy->setWidget(nullptr);
    // Once released by the proxy the content has no parent, so it is deleted here. The QPointer is
    // null if the content was destroyed earlier, and deleting null does nothing.
    delete m_content.data();
}

int ScaledContainer::layoutWidthFor(int realWidth)
{
    const Breakpoint *active = nullptr;
    for (const Breakpoint &b : kBreakpoints) {
        if (realWidth >= b.from)
            active = &b;
    }
    if (!active || !active->autoscale)
        return realWidth;
    return active->from;
}

QSize ScaledContainer::layoutSize() const
{
    // m_layoutSize is invalid until the first relayout(), so the widget's own size stands in until
    // then.
    return m_layoutSize.isValid() ? m_layoutSize : size();
}

qreal ScaledContainer::scaleFactor() const
{
    const int layoutWidth = layoutWidthFor(width());
    return layoutWidth > 0 ? qreal(width()) / layoutWidth : 1.0;
}

bool ScaledContainer::isScaling() const
{
    return m_proxy != nullptr;
}

void ScaledContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ScaledContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), colors::scaledBackground);
}

void ScaledContainer::relayout()
{
    if (!m_content)
        return;
    const int layoutWidth = layoutWidthFor(width());
    // Exactly at an autoscale breakpoint, such as 800, both widths are equal and the content
    // remains a plain child.
    const bool scale = layoutWidth != width() && layoutWidth > 0;
    QSize target = size();
    if (scale) {
        // Dividing the height by the same factor keeps proportions: 900 x 600 gives a factor of
        // 1.125 and a layout size of 800 x 533.
        const qreal factor = qreal(width()) / layoutWidth;
        target = QSize(layoutWidth, int(std::lround(height() / factor)));
        enterScaling();
        m_proxy->resize(target);
        m_scene->setSceneRect(0, 0, target.width(), target.height());
        m_view->setGeometry(rect());
        m_view->setTransform(QTransform::fromScale(factor, factor));
    } else {
        leaveScaling();
        m_content->setGeometry(rect());
    }
    // Emitted last, when the content already has its new geometry, and only for a real change.
    if (target != m_layoutSize) {
        m_layoutSize = target;
        Q_EMIT layoutSizeChanged(target);
    }
}

void ScaledContainer::enterScaling()
{
    if (m_proxy)
        return;
    // The view and scene are created on first use and then kept, merely hidden, while the proxy is
    // made anew for each scaling period.
    if (!m_view) {
        m_view = new QGraphicsView(this);
        m_view->setObjectName(QStringLiteral("scaledView"));
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_view->setTransformationAnchor(QGraphicsView::NoAnchor);
        m_view->setResizeAnchor(QGraphicsView::NoAnchor);
        m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        m_view->setBackgroundBrush(colors::scaledBackground);
        // The view only scales; it must never scroll by dragging itself.
        m_view->setProperty("velmoDragScroll", false);
        m_scene = new QGraphicsScene(m_view);
        m_view->setScene(m_scene);
    }
    // Focus and visibility are read before setParent(), which hides the widget and takes its focus
    // away. The parent has to be cleared because a proxy accepts only a top-level widget.
    const QPointer<QWidget> focus = focusInContent();
    const bool visible = !m_content->isHidden();
    m_content->setParent(nullptr);
    m_proxy = new ScalingProxy(this);
    m_proxy->setWidget(m_content);
    m_scene->addItem(m_proxy);
    if (visible)
        m_content->show();
    m_view->show();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void ScaledContainer::leaveScaling()
{
    if (!m_proxy)
        return;
    const QPointer<QWidget> focus = focusInContent();
    // The content must be released before the proxy is deleted, as a proxy destroys the widget it
    // still embeds.
    m_proxy->setWidget(nullptr);
    m_scene->removeItem(m_proxy);
    delete m_proxy;
    m_proxy = nullptr;
    m_content->setParent(this);
    m_content->show();
    m_view->hide();
    // Runs only after the proxy is gone, since another frame painted through it would switch the
    // effects off again.
    resumeEffects();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void ScaledContainer::suspendEffects()
{
    if (!m_content)
        return;
    const auto widgets = m_content->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        QGraphicsEffect *effect = w->graphicsEffect();
        // Only enabled effects are recorded, so one that was already disabled stays off when
        // scaling ends.
        if (effect && effect->isEnabled()) {
            effect->setEnabled(false);
            m_suspendedEffects.append(effect);
        }
    }
}

void ScaledContainer::resumeEffects()
{
    // Emptying the list first means a second call finds nothing to do; effects deleted in the
    // meantime show up as null pointers and are skipped.
    const auto effects = std::exchange(m_suspendedEffects, {});
    for (const QPointer<QGraphicsEffect> &effect : effects) {
        if (effect)
            effect->setEnabled(true);
    }
}

QWidget *ScaledContainer::focusInContent() const
{
    // While scaling, the window's focus sits on the view and the content keeps
    // its own focus child.
    QWidget *appFocus = QApplication::focusWidget();
    if (!appFocus)
        return nullptr;
    const bool inside = appFocus == m_content || m_content->isAncestorOf(appFocus)
        || (m_view && (appFocus == m_view || m_view->isAncestorOf(appFocus)));
    return inside ? m_content->focusWidget() : nullptr;
}

QWidget *hostWindow(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *w = widget->window();
    // Each round steps from an embedded top-level widget to the window of the first view showing
    // its scene. For a button in scaled content, the first round goes from the content to the real
    // window, and the second finds no proxy and stops. The guard bounds the walk at eight levels.
    for (int guard = 0; guard < 8 && w; ++guard) {
        QGraphicsProxyWidget *proxy = w->graphicsProxyWidget();
        if (!proxy || !proxy->scene())
            break;
        const auto views = proxy->scene()->views();
        if (views.isEmpty())
            break;
        w = views.first()->window();
    }
    return w;
}

} // namespace velmo
