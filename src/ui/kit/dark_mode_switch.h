#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace velmo {

// The drawer's toggle switch: 80 x 30, a white knob sliding over 200 ms, the
// track in the dark accent when on and grey when off, no on/off text.
class DarkModeSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit DarkModeSwitch(bool on, QWidget *parent = nullptr);

    // Shows the value without emitting toggled().
    void setOn(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void animateTo(bool on);

    qreal m_position = 0; // 0 = off, 1 = on
    QVariantAnimation *m_animation = nullptr;
};

} // namespace velmo
