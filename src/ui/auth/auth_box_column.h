#pragma once

#include <QList>
#include <QWidget>

class QSpacerItem;
class QVBoxLayout;

namespace velmo {

// The column of a sign-in box: 450 wide and 80 % of the window's height high,
// its items at the left, separated by gaps given as shares of the window's
// height. The owner calls setWindowHeight() whenever the window changes size.
class AuthBoxColumn : public QWidget {
    Q_OBJECT
public:
    explicit AuthBoxColumn(QWidget *parent = nullptr);

    void addItem(QWidget *item, Qt::Alignment alignment = Qt::AlignLeft);
    void addRow(QLayout *row);
    // An empty space of share x the window's height.
    void addGap(qreal share);
    void setWindowHeight(qreal height);

private:
    struct Gap {
        QSpacerItem *spacer;
        qreal share;
    };
    QVBoxLayout *m_layout = nullptr;
    QList<Gap> m_gaps;
};

} // namespace velmo
