#pragma once

#include <QPushButton>

#include <functional>

namespace velmo {

// The dialog action button: a brownish box, 10 % of the window width wide (30 %
// below 800) and 5 % of its height high, with a white label of size 15.
class PopupButton : public QPushButton {
    Q_OBJECT
public:
    PopupButton(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    // The size for a window of the given size.
    static QSize sizeFor(const QSize &window);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    std::function<void()> m_action;
};

// popupButton(action, label): runs action when tapped.
PopupButton *popupButton(std::function<void()> action, const QString &label, QWidget *parent = nullptr);

} // namespace velmo
