#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace velmo {

// The parts OverlayHost lays over the window's content. Each covers the whole
// surface and follows its size through OverlayHost.

// A dimming barrier with one dialog centred on it. The barrier swallows clicks
// and wheel turns, keeps Tab inside the dialog, and Escape closes the dialog.
class DialogBarrier : public QWidget {
    Q_OBJECT
public:
    DialogBarrier(QWidget *surface, QWidget *dialog);

    QWidget *dialog() const { return m_dialog; }
    void relayout();
    // Gives the keyboard focus to the dialog's first focusable control.
    void focusDialog();
    // Hides the barrier and deletes it with the dialog at the next turn of the
    // event loop (the dialog may be closing itself from one of its signals).
    void dismiss();

    // Where the keyboard focus goes back to when the dialog closes.
    QPointer<QWidget> returnFocus;

Q_SIGNALS:
    void escapePressed();
    // The dialog was deleted or taken away by someone else.
    void dialogGone();
    // The dialog hid itself (QWidget::close(), QDialog::accept()/reject()).
    void dialogHidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void childEvent(QChildEvent *event) override;

private:
    QPointer<QWidget> m_dialog;
    // Only compared, never used: the dialog may be half destroyed when it leaves.
    const QObject *m_dialogObject = nullptr;
    bool m_dismissed = false;
};

// A drawer sliding in from the left or right edge over a dimming barrier; a
// click on the barrier or Escape asks to close it.
class DrawerFrame : public QWidget {
    Q_OBJECT
public:
    DrawerFrame(QWidget *surface, Qt::Edge edge, QWidget *content, int width);

    Qt::Edge edge() const { return m_edge; }
    QWidget *content() const { return m_content; }
    bool isClosing() const { return m_closing; }
    // The panel's rectangle when fully open.
    QRect panelRect() const;

    void relayout();
    void slideIn();
    // Slides out, then deletes itself.
    void slideOut();

Q_SIGNALS:
    void dismissRequested();
    // The content was deleted or taken away by someone else.
    void contentGone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void setProgress(qreal progress);

    Qt::Edge m_edge;
    QPointer<QWidget> m_content;
    const QObject *m_contentObject = nullptr;
    int m_width;
    qreal m_progress = 0;
    bool m_closing = false;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace velmo
