#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace velmo {

// The frame of the task dialogs: a rounded box in the dialog colour with the
// shared close button at the top right, the title in the dialog-title colour
// with a line under it, and the dialog's own content below. Its size follows
// the window through sizeRule; OverlayHost centres it over its barrier.
class TaskDialogFrame : public QWidget {
    Q_OBJECT
public:
    using SizeRule = std::function<QSize(const QSize &window)>;

    TaskDialogFrame(const QString &title, SizeRule sizeRule, QWidget *parent = nullptr);

    // Where the dialog puts its content.
    QVBoxLayout *body() const { return m_body; }
    QString title() const { return m_title; }
    void setTitleSize(qreal size);

    // Shows the dialog through OverlayHost (never a nested event loop).
    void open();
    // Closes (and deletes) this dialog.
    void dismiss();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

Q_SIGNALS:
    void resized(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_title;
    SizeRule m_sizeRule;
    QVBoxLayout *m_body = nullptr;
    class AutoSizeText *m_titleText = nullptr;
};

} // namespace velmo
