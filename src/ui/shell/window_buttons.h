#pragma once

#include "constants/window_button_colors.h"

#include <QAbstractButton>
#include <QPointer>

namespace velmo {

// Maximises the window, or restores it when it is maximised.
void toggleMaximized(QWidget *window);

// One of the three title-bar buttons; it acts on the window it sits in.
class WindowButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Minimize, Maximize, Close };

    WindowButton(Kind kind, const WindowButtonColors &colors, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The colours drawn now: background and icon.
    QColor currentBackground() const;
    QColor currentIconColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void act();
    void watchWindow();

    Kind m_kind;
    WindowButtonColors m_colors;
    QPointer<QWidget> m_window;
};

// Minimise, maximise/restore and close, side by side.
QWidget *windowButtons(QWidget *parent = nullptr);

} // namespace velmo
