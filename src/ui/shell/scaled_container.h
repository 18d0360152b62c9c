#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QGraphicsEffect;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;

namespace velmo {

// Lays its one content widget out by the width breakpoints and scales the
// result up to the real width where a breakpoint says so.
//
// Up to 2460 px (the window is never narrower than 1200) the content is an
// ordinary child filling the container: input, focus, popups and drag-and-drop
// work exactly as everywhere in Qt. Only when a breakpoint scales (wider than
// 2460 px) is the content moved into a QGraphicsProxyWidget shown by a
// transformed QGraphicsView; the proxy maps mouse, wheel, key, drag-and-drop
// and focus events into the scaled widget and embeds its popups, so the
// content stays fully usable there too. Rendering through the proxy costs an
// extra pass, which is why it is used only while scaling.
//
// Qt draws nothing of a proxied widget tree after the first child that has a
// QGraphicsEffect (shadows, opacity). While scaling, such effects are
// therefore switched off (found again before every frame, so effects set
// later are caught too) and switched back on when scaling ends: the scaled
// layout shows every widget, without those effects.
class ScaledContainer : public QWidget {
    Q_OBJECT
public:
    explicit ScaledContainer(QWidget *content, QWidget *parent = nullptr);
    ~ScaledContainer() override;

    // The width the content is laid out at for a window realWidth pixels wide.
    static int layoutWidthFor(int realWidth);

    QWidget *content() const { return m_content; }
    // The size the content is laid out at.
    QSize layoutSize() const;
    // Real width divided by layout width (1 when not scaling).
    qreal scaleFactor() const;
    bool isScaling() const;

Q_SIGNALS:
    void layoutSizeChanged(QSize size);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    void enterScaling();
    void leaveScaling();
    // The content's focused control when the window's focus is in the content.
    QWidget *focusInContent() const;
    // Switches off the effects inside the content (see above).
    void suspendEffects();
    void resumeEffects();

    QPointer<QWidget> m_content;
    QGraphicsView *m_view = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsProxyWidget *m_proxy = nullptr;
    QSize m_layoutSize;
    QList<QPointer<QGraphicsEffect>> m_suspendedEffects;

    friend class ScalingProxy;
};

// The real top-level window a widget is shown in, looking through the scaling
// proxy (inside it, QWidget::window() is the embedded content, not the window).
QWidget *hostWindow(const QWidget *widget);

} // namespace velmo
