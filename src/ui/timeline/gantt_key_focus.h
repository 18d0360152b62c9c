#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmo {

class GanttChartController;

// Receives every key event on the timeline screen: it reports the modifier state
// to the controller and keeps the event from every other handler on the screen.
// Key events sent to the screen or to any widget inside it count, and so do
// those the window receives while nothing has the keyboard focus.
class GanttKeyFocus : public QObject {
    Q_OBJECT
public:
    explicit GanttKeyFocus(GanttChartController *controller);
    ~GanttKeyFocus() override;

    void attach(QWidget *screen);
    QWidget *screen() const { return m_screen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isOnScreen(QObject *receiver) const;

    GanttChartController *m_controller;
    QPointer<QWidget> m_screen;
};

} // namespace velmo
