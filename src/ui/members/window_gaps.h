#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace velmo {

// Empty widgets sized as a share of the window's height (vertical gaps) or
// width (horizontal gaps), kept in step with the window. A child of the widget
// whose gaps it makes.
class WindowGaps : public QObject {
    Q_OBJECT
public:
    explicit WindowGaps(QWidget *owner);

    // A gap of share x the window height, owned by parent.
    QWidget *vertical(qreal share, QWidget *parent);
    // A gap of share x the window width, owned by parent.
    QWidget *horizontal(qreal share, QWidget *parent);

private:
    struct Gap {
        QPointer<QWidget> widget;
        qreal share;
        bool vertical;
    };
    void resizeGap(const Gap &gap) const;
    void resizeAll() const;

    QWidget *m_owner;
    QList<Gap> m_gaps;
};

} // namespace velmo
