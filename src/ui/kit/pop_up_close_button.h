#pragma once

#include <QPushButton>

class QWidget;

namespace velmo {

// The small light-red button with a white close icon; closes the dialog it sits in.
class PopUpCloseButton : public QPushButton {
    Q_OBJECT
public:
    explicit PopUpCloseButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The close row of a dialog: a flexible gap and the close button at its right end.
QWidget *popUpCloseButton(QWidget *parent = nullptr);

} // namespace velmo
