/*
 * Draws a pixmap at a scale and offset that the wheel, pinch, mouse and key handlers change
 * through zoomBy, panBy and fit. Those three, and a resize, end in clamp, which has the last word
 * on m_offset and keeps the picture centred or covering the view. m_fitted records whether the
 * picture follows the widget's size or keeps the user's own zoom.
 */
#include "kit/zoomable_image.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace velmo {

namespace {
constexpr qreal kMaxZoom = 8.0; // relative to the fitted size
constexpr qreal kKeyZoom = 1.25;
constexpr qreal kKeyPan = 40;
} // namespace

ZoomableImage::ZoomableImage(QWidget *parent) : QWidget(parent)
{
    // Key events reach a widget only while it has focus; this policy gives it focus by click and
    // by Tab.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

void ZoomableImage::setImage(const QImage &image)
{
    m_pixmap = QPixmap::fromImage(image);
    fit();
}

qreal ZoomableImage::fitScale() const
{
    if (m_pixmap.isNull() || width() <= 0 || height() <= 0)
        return 1.0;
    // The size in logical units, the same units as width() and height(), so a high-density pixmap
    // is not taken for a larger one.
    const QSizeF size = m_pixmap.deviceIndependentSize();
    // The tighter axis decides: an 800 x 300 picture in a 400 x 300 view gets min(0.5, 1) = 0.5. A
    // picture smaller than the view gets a scale above 1.
    return qMin(width() / size.width(), height() / size.height());
}

QRectF ZoomableImage::imageRect() const
{
    if (m_pixmap.isNull())
        return {};
    return {m_offset, m_pixmap.deviceIndependentSize() * m_scale};
}

void ZoomableImage::fit()
{
    m_fitted = true;
    m_scale = fitScale();
    // No offset is set here, because clamp centres a picture that is no longer than the view on
    // either axis.
    clamp();
    update();
}

void ZoomableImage::zoomBy(qreal factor, const QPointF &anchor)
{
    if (m_pixmap.isNull())
        return;
    const qreal minScale = fitScale();
    // The limits move with the fitted scale: at a fitted scale of 0.5 the zoom stays between 0.5
    // and 4.
    const qreal next = qBound(minScale, m_scale * factor, minScale * kMaxZoom);
    if (qFuzzyCompare(next, m_scale))
        return;
    // The picture point under the anchor stays under it.
    const QPointF picturePoint = (anchor - m_offset) / m_scale;
    m_scale = next;
    // From scale 1 and offset 0, doubling at anchor 100 gives 100 - 100 * 2 = -100, so point 100
    // is still drawn at 100.
    m_offset = anchor - picturePoint * m_scale;
    // Zooming back out to the minimum counts as fitted again, so later resizes refit the picture.
    m_fitted = qFuzzyCompare(m_scale, minScale);
    // Near an edge this can shift the anchored point, as leaving no gap comes first.
    clamp();
    update();
}

void ZoomableImage::panBy(const QPointF &delta)
{
    m_offset += delta;
    clamp();
    update();
}

void ZoomableImage::clamp()
{
    if (m_pixmap.isNull())
        return;
    const QSizeF shown = m_pixmap.deviceIndependentSize() * m_scale;
    // Centred along an axis where the picture is smaller than the view, else no gap at the edges.
    auto axis = [](qreal offset, qreal shownLength, qreal viewLength) {
        if (shownLength <= viewLength)
            return (viewLength - shownLength) / 2;
        // A length of 1000 in a view of 400 allows offsets from -600 (far edge flush) to 0 (near
        // edge flush).
        return qBound(viewLength - shownLength, offset, 0.0);
    };
    m_offset.setX(axis(m_offset.x(), shown.width(), width()));
    m_offset.setY(axis(m_offset.y(), shown.height(), height()));
}

void ZoomableImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A zoomed picture keeps its scale unless the view has grown so much that the fitted scale is
    // now larger.
    if (m_fitted)
        m_scale = fitScale();
    else
        m_scale = qMax(m_scale, fitScale());
    clamp();
}

void ZoomableImage::paintEvent(QPaintEvent *)
{
    if (m_pixmap.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(imageRect(), m_pixmap, QRectF(m_pixmap.rect()));
}

void ZoomableImage::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120. Finer devices send fractions, and the power makes them add
    // up: two events of 60 zoom by 1.2 in all.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.2, steps), event->position());
    event->accept();
}

void ZoomableImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_lastPos = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZoomableImage::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // The delta is taken from the previous move, not from the press, so m_lastPos must be
        // renewed after each pan.
        panBy(event->position() - m_lastPos);
        m_lastPos = event->position();
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ZoomableImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ZoomableImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    if (m_fitted)
        zoomBy(2.0, event->position());
    else
        fit();
}

void ZoomableImage::keyPressEvent(QKeyEvent *event)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(kKeyZoom, centre);
        break;
    case Qt::Key_Minus:
        zoomBy(1 / kKeyZoom, centre);
        break;
    case Qt::Key_0:
        fit();
        break;
    case Qt::Key_Left:
        // The arrows move the view, so the picture itself goes the opposite way.
        panBy({kKeyPan, 0});
        break;
    case Qt::Key_Right:
        panBy({-kKeyPan, 0});
        break;
    case Qt::Key_Up:
        panBy({0, kKeyPan});
        break;
    case Qt::Key_Down:
        panBy({0, -kKeyPan});
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool ZoomableImage::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is a change relative to the current scale: 0.1 means a factor of
            // 1.1.
            zoomBy(1.0 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace velmo
