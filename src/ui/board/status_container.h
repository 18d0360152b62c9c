#pragma once

#include <QWidget>

namespace velmo {

// statusContainer: the title bar of a board column, its title in bold white
// capitals on the accent colour, with rounded corners and a soft shadow, 3 % of
// the window's height tall.
class StatusContainer : public QWidget {
    Q_OBJECT
public:
    explicit StatusContainer(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
};

StatusContainer *statusContainer(const QString &title, QWidget *parent = nullptr);

} // namespace velmo
