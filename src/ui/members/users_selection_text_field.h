#pragma once

#include "kit/tap_area.h"

#include <QFont>

namespace velmo {

// The read-only pilot (or co-pilot) field of the members dialog: a 450 x 60 box
// in the theme box decoration showing "@" and the chosen name (nothing while
// none is chosen), with a person-add icon at its end. Tapping anywhere on it
// runs its action (the dialog opens the user picker).
class UsersSelectionTextField : public TapArea {
    Q_OBJECT
public:
    UsersSelectionTextField(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    // What the field shows: "@name", or "" without a name.
    QString shownText() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refit();

    QString m_label;
    QString m_name;
    QString m_shown;
    QString m_elided;
    QFont m_textFont;
    QFont m_iconFont;
};

} // namespace velmo
