#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace velmo {

// A picture of the screen that is leaving, laid over the stack and fading out
// so that the new screen appears through it. It lets every click through and
// deletes itself when the fade ends.
class FadeCurtain : public QWidget {
    Q_OBJECT
public:
    FadeCurtain(QWidget *over, QPixmap picture, int durationMs);

    void start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    qreal m_opacity = 1.0;
    QVariantAnimation *m_animation;
};

} // namespace velmo
