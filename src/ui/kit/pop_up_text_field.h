#pragma once

#include "kit/decorated_box.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QLabel;

namespace velmo {

// The dialog text field: a 450-wide box in the theme box decoration holding a
// borderless field (one line, or a multi-line editor when maxLines > 1), with
// the required-field rule: validate() fails on an empty text and shows
// "This field is required" under the field, inside the box. Blanks count as text.
// Leave some room around it for its shadow.
class PopUpTextField : public DecoratedBox {
    Q_OBJECT
public:
    explicit PopUpTextField(const QString &hint, qreal height = 70, int maxLines = 1, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString hint() const { return m_hint; }
    int maxLines() const { return m_maxLines; }

    // Applies the required rule; shows or clears the message under the field.
    bool validate();
    bool hasError() const;
    QString errorText() const;

    // The editing widget: a QLineEdit for one line, else a QPlainTextEdit.
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *plainTextEdit() const { return m_plain; }

    static QString requiredMessage();

Q_SIGNALS:
    void textChanged(const QString &text);
    // Return pressed in a one-line field.
    void submitted();

private:
    QString m_hint;
    int m_maxLines = 1;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QLabel *m_error = nullptr;
};

// popUpTextField(hint, height = 70, maxLines = 1): the dialog text field; read
// the typed text with text(), pre-fill it with setText().
PopUpTextField *popUpTextField(const QString &hint, qreal height = 70, int maxLines = 1, QWidget *parent = nullptr);

} // namespace velmo
