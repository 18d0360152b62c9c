#pragma once

#include <QPushButton>

#include <optional>

namespace velmo {

// The large buttons of the members page and dialog: a bold white label (and an
// optional icon after it) on the accent colour, corners of 8, raised by a
// shadow. Its width follows widthFor within the given limits; 100 high.
class FilledActionButton : public QPushButton {
    Q_OBJECT
public:
    FilledActionButton(const QString &label, std::optional<char16_t> trailingIcon, int minWidth, int maxWidth,
                       QWidget *parent = nullptr);

    // The width the button takes for a preferred width (clamped to its limits).
    void setPreferredWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The label as it fits, and where the label and the icon go.
    QString m_shownLabel;
    QRect m_labelRect;
    QRect m_iconRect;
    QFont m_iconFont;
    std::optional<char16_t> m_icon;
    int m_minWidth;
    int m_maxWidth;
    int m_width;
};

} // namespace velmo
