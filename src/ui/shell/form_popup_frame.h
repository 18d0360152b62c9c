#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace velmo {

class AutoSizeText;

// The frame of the create-department and create-project dialogs: the shared
// close row, a large spaced heading over a divider, the dialog's rows and, at
// the bottom right, its action button. Its size follows the window through
// sizeRule; OverlayHost centres it.
class FormPopupFrame : public QWidget {
    Q_OBJECT
public:
    using SizeRule = std::function<QSize(const QSize &window)>;

    FormPopupFrame(const QString &heading, SizeRule sizeRule, QWidget *parent = nullptr);

    // Where the rows go (scrolls when the window is too low for them).
    QVBoxLayout *rows() const { return m_rows; }
    // Adds a row of a label and a field; returns the row.
    QWidget *addRow(const QString &label, QWidget *field);
    // A row of a label and a field, not yet placed.
    static QWidget *makeRow(const QString &label, QWidget *field, QWidget *parent);
    // The action button at the bottom right.
    void setAction(QWidget *button);

    void open();
    // Closes (and deletes) this dialog.
    void dismiss();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SizeRule m_sizeRule;
    QVBoxLayout *m_rows = nullptr;
    QHBoxLayout *m_actionRow = nullptr;
};

} // namespace velmo
