#pragma once

#include <QWidget>

class QLineEdit;

namespace velmo {

class SvgIcon;

// The search row of the departments and projects screens: a one-line field
// with a white underline, 17 % of the window wide, and the search icon.
class GridSearchRow : public QWidget {
    Q_OBJECT
public:
    explicit GridSearchRow(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QString text() const;

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    void relayout();

    QLineEdit *m_field;
    SvgIcon *m_icon;
};

} // namespace velmo
