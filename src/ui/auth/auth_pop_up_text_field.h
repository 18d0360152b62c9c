#pragma once

#include "kit/decorated_box.h"

#include <QString>

class QLineEdit;

namespace velmo {

// The text field of the sign-in screen: a 450 x 70 box in the theme box
// decoration holding a borderless one-line field (Montserrat 600 in the accent
// colour; the hint spaced by 2) and, optionally, a control at its right end.
class AuthPopUpTextField : public DecoratedBox {
    Q_OBJECT
public:
    // isObscure 1 hides what is typed; any other value shows it.
    explicit AuthPopUpTextField(const QString &hint, int isObscure = 0, QWidget *trailing = nullptr,
                                QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString hint() const { return m_hint; }
    void setObscure(int isObscure);
    bool isObscured() const;
    QLineEdit *lineEdit() const { return m_edit; }
    QWidget *trailing() const { return m_trailing; }

private:
    void updateHintSpacing();

    QString m_hint;
    QLineEdit *m_edit = nullptr;
    QWidget *m_trailing = nullptr;
};

AuthPopUpTextField *authPopUpTextField(const QString &hint, int isObscure = 0, QWidget *trailing = nullptr,
                                       QWidget *parent = nullptr);

} // namespace velmo
