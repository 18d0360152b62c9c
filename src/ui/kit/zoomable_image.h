#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

namespace velmo {

// A picture that starts fitted into the widget and can be zoomed (wheel, pinch,
// +/- keys) around the pointer and panned (drag, arrow keys); 0 fits it again.
class ZoomableImage : public QWidget {
    Q_OBJECT
public:
    explicit ZoomableImage(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    bool hasImage() const { return !m_pixmap.isNull(); }

    qreal scale() const { return m_scale; }
    qreal fitScale() const;
    QRectF imageRect() const;
    // Zooms by factor keeping the picture point under anchor (widget coordinates) in place.
    void zoomBy(qreal factor, const QPointF &anchor);
    void panBy(const QPointF &delta);
    void fit();

    QSize sizeHint() const override { return {400, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void clamp();

    QPixmap m_pixmap;
    qreal m_scale = 1.0;
    QPointF m_offset; // top-left of the picture in widget coordinates
    bool m_fitted = true;
    bool m_dragging = false;
    QPointF m_lastPos;
};

} // namespace velmo
