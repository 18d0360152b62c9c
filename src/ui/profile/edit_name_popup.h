#pragma once

#include <QWidget>

#include <functional>

namespace velmo {

class AutoSizeText;
class PopUpTextField;
class PopupButton;

// The "Edit name" dialog: a name field (required) and "Edit", which stores the
// name as typed through ProfileController.editName and closes the dialog.
class EditNameDialog : public QWidget {
    Q_OBJECT
public:
    explicit EditNameDialog(QWidget *parent = nullptr);

    PopUpTextField *nameField() const { return m_field; }
    PopupButton *editButton() const { return m_edit; }
    // What "Edit" does.
    void submit();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    PopUpTextField *m_field = nullptr;
    PopupButton *m_edit = nullptr;
    AutoSizeText *m_label = nullptr;
    QWidget *m_buttonGap = nullptr;
};

// Opens the dialog over the window; calls closed once it has gone, unless context has gone first.
void editNamePopUp(QWidget *context, std::function<void()> closed);

} // namespace velmo
