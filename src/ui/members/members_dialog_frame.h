#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace velmo {

// The frame of the members dialog and the user picker: a rounded box in the
// dialog colour with the shared close button at the top and the dialog's own
// content below. Its size follows the window through sizeRule; OverlayHost
// centres it.
class MembersDialogFrame : public QWidget {
    Q_OBJECT
public:
    using SizeRule = std::function<QSize(const QSize &window)>;

    MembersDialogFrame(const QString &windowTitle, SizeRule sizeRule, QWidget *parent = nullptr);

    // Where the dialog puts its content.
    QVBoxLayout *body() const { return m_body; }

    // Shows the dialog through OverlayHost.
    void open();
    // Closes (and deletes) this dialog.
    void dismiss();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SizeRule m_sizeRule;
    QVBoxLayout *m_body = nullptr;
};

} // namespace velmo
