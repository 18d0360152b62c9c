#pragma once

#include <QWidget>

namespace velmo {

// The translucent veil over the notes section while files are dragged over it
// (whitish in the light theme, blackish in the dark one), saying what a drop does.
// It lets every mouse and drag event through to the section under it.
class DragVeil : public QWidget {
    Q_OBJECT
public:
    explicit DragVeil(QWidget *parent = nullptr);
    void setDark(bool dark);
    static QString text();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_dark = false;
};

} // namespace velmo
