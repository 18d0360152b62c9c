#pragma once

#include <QAbstractButton>

#include <functional>

namespace velmo {

// A button without a look of its own: it hosts other widgets (give it a layout)
// and runs its action when clicked. Screen readers see a button with the
// accessible name given here. Children should not take mouse events.
class TapArea : public QAbstractButton {
    Q_OBJECT
public:
    explicit TapArea(const QString &accessibleName, std::function<void()> action = {}, QWidget *parent = nullptr);

    void setAction(std::function<void()> action);
    // Without an action the area is disabled and shows no hand cursor.
    bool hasAction() const { return bool(m_action); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_action;
};

} // namespace velmo
