#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmo {

class AutoSizeText;

// A snack bar: a title (size 24, white) over the message (size 22, white) on a
// coloured box at most 600 wide; both texts wrap and shrink to fit.
class SnackBarView : public QWidget {
    Q_OBJECT
public:
    // The error (0xFFF44336, "Error") or success (0xFF4CAF50, "Success") snack bar.
    SnackBarView(bool success, const QString &message, QWidget *parent = nullptr);
    // A snack bar with any title and background.
    SnackBarView(const QString &title, const QString &message, const QColor &background,
                 QWidget *parent = nullptr);

    QString title() const;
    QString message() const;
    QColor background() const { return m_background; }
    AutoSizeText *titleText() const { return m_title; }
    AutoSizeText *messageText() const { return m_message; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    AutoSizeText *m_title = nullptr;
    AutoSizeText *m_message = nullptr;
};

} // namespace velmo
