#pragma once

#include <QWidget>

class QVariantAnimation;

namespace velmo {

// The box of a scrolling grid whose size follows the window: widthShare of its
// width, and heightAtTop or heightScrolled of its height depending on whether the
// grid is scrolled to its very top. A change of that state animates the height
// over one second, easing in and out.
class GridArea : public QWidget {
    Q_OBJECT
public:
    GridArea(QWidget *content, qreal widthShare, qreal heightAtTop, qreal heightScrolled, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    void setAtTop(bool atTop);
    bool atTop() const { return m_atTop; }
    // The height the area is heading for.
    int targetHeight() const;
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QWidget *m_content;
    qreal m_widthShare;
    qreal m_heightAtTop;
    qreal m_heightScrolled;
    bool m_atTop = true;
    QVariantAnimation *m_animation;
};

} // namespace velmo
