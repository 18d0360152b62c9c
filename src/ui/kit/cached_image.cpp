/*
 * Shows the image behind a URL as a circle, with a turning ring on a filled disc while it is
 * loading or uploading, and nothing once loading has failed. start() clears the old picture and
 * chooses between the uploading state, an already decoded image and a fetch in the background.
 * Each start raises m_generation, and a fetch that finishes under an older number is dropped, so a
 * slow earlier request cannot replace a newer picture. State changes go through setState(), which
 * also starts or stops the spinner.
 */
#include "kit/cached_image.h"

#include "constants/colors.h"
#include "constants/sizes.h"
#include "kit/image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace velmo {

CachedImage::CachedImage(const QString &url, const CachedImageOptions &options, QWidget *parent)
    : QWidget(parent), m_url(url), m_options(options), m_fade(new QVariantAnimation(this)),
      m_spinner(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(sizes::imageFadeInMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(1.0);
    m_spinner->setDuration(1400);
    // Loops until stopped; updateSpinner() and hideEvent() do that.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_spin = v.toReal();
        update();
    });
    start();
}

int CachedImage::side() const
{
    return m_options.isDrawer ? sizes::cachedImageDrawerSize : sizes::cachedImageSize;
}

QSize CachedImage::sizeHint() const
{
    // The margin surrounds the circle on both sides: a side of 40 with a margin of 8 gives a 56 px
    // square and a circle at (8, 8).
    const int margin = m_options.isAppBar ? sizes::cachedImageAppBarMargin : 0;
    return {side() + 2 * margin, side() + 2 * margin};
}

QRect CachedImage::circleRect() const
{
    const int margin = m_options.isAppBar ? sizes::cachedImageAppBarMargin : 0;
    return {margin, margin, side(), side()};
}

void CachedImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    start();
}

void CachedImage::setUploading(bool uploading)
{
    if (uploading == m_options.uploading)
        return;
    m_options.uploading = uploading;
    // Also runs when uploading ends, which shows or loads the current URL again.
    start();
}

void CachedImage::start()
{
    // Raised before any return below, so switching to uploading or to a decoded image also
    // invalidates a running fetch.
    ++m_generation;
    m_fade->stop();
    m_image = QImage();
    m_scaled = QPixmap();
    if (m_options.uploading) {
        setState(State::Uploading);
        return;
    }
    if (auto hit = decodedImage(m_url)) {
        setImage(*hit, false);
        return;
    }
    setState(State::Loading);
    fetch(QPointer<CachedImage>(this), m_url, m_generation);
}

// The widget may be deleted while the load is suspended, so it is held by a QPointer. The URL is
// taken by value so that it lives in the coroutine.
QCoro::Task<> CachedImage::fetch(QPointer<CachedImage> self, QString url, quint64 generation)
{
    QImage image;
    try {
        image = co_await loadImage(url);
    } catch (...) {
        // Any exception ends as a null image, the same path as a load that yields nothing.
        image = QImage();
    }
    if (!self || self->m_generation != generation)
        co_return;
    if (image.isNull())
        self->setState(State::Failed);
    else
        self->setImage(image, true);
}

void CachedImage::setImage(const QImage &image, bool fade)
{
    m_image = image;
    // Scaled before the state changes, so whoever handles stateChanged finds the picture ready to
    // paint.
    rescale();
    setState(State::Loaded);
    if (fade) {
        m_opacity = 0;
        m_fade->start();
    } else {
        m_opacity = 1;
    }
}

void CachedImage::setState(State state)
{
    const bool changed = state != m_state;
    m_state = state;
    updateSpinner();
    update();
    // Emitted last, when state and spinner are already settled. Setting the same state again
    // repaints without a signal.
    if (changed)
        Q_EMIT stateChanged(state);
}

void CachedImage::updateSpinner()
{
    const bool busy = m_state == State::Uploading || m_state == State::Loading;
    // A hidden widget does not animate; showEvent() calls this again to resume.
    if (busy && isVisible()) {
        if (m_spinner->state() != QAbstractAnimation::Running)
            m_spinner->start();
    } else {
        m_spinner->stop();
    }
}

void CachedImage::rescale()
{
    if (m_image.isNull())
        return;
    // Fill the square (cover): scale the short side to the square and crop the middle.
    const qreal dpr = devicePixelRatioF();
    const int target = qRound(side() * dpr);
    // With a side of 40 at pixel ratio 2 the target is 80: a 200 by 100 image becomes 160 by 80,
    // and the crop starts at x 40.
    const QImage scaled =
        m_image.scaled(target, target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage cropped =
        scaled.copy((scaled.width() - target) / 2, (scaled.height() - target) / 2, target, target);
    m_scaled = QPixmap::fromImage(cropped);
    // Makes the device-sized pixmap draw at its logical size, 80 pixels as 40 in that case.
    m_scaled.setDevicePixelRatio(dpr);
}

void CachedImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rescale();
}

void CachedImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The widget may appear on a screen with another pixel ratio than the one it was scaled for.
    if (!m_image.isNull() && !qFuzzyCompare(m_scaled.devicePixelRatio(), devicePixelRatioF()))
        rescale();
    updateSpinner();
}

void CachedImage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spinner->stop();
}

void CachedImage::paintEvent(QPaintEvent *)
{
    if (m_state == State::Failed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = circleRect();
    const QColor fill = m_options.isDrawer ? colors::accent : colors::darkAccent;
    const QColor ring = m_options.isDrawer ? colors::darkAccent : colors::accent;

    if (m_state == State::Loaded) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.setClipPath(clip);
        p.setOpacity(m_opacity);
        p.drawPixmap(circle.topLeft(), m_scaled);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    // An indeterminate ring: an arc that turns and breathes.
    const qreal d = circle.width() * 0.5;
    const qreal stroke = qMax(2.0, circle.width() * 0.07);
    const QRectF ringRect(circle.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
    const qreal breath = 0.5 - 0.5 * std::cos(m_spin * 2 * M_PI);
    // Angles are in sixteenths of a degree, and negative ones run clockwise. The factor 2 makes
    // two full turns per loop, so the restart does not jump.
    const int start = int(-m_spin * 360 * 16 * 2);
    // The arc grows from 40 degrees at the start of a loop to 260 halfway and shrinks back; at
    // m_spin 0.25 it is 150.
    const int span = int((40 + 220 * breath) * 16);
    p.setPen(QPen(ring, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(ringRect, start, span);
}

CachedImage *cachedImage(const CachedImageOptions &options, const QString &url, QWidget *parent)
{
    // A parent deletes the widget with itself; without one, the caller owns it.
    return new CachedImage(url, options, parent);
}

} // namespace velmo
