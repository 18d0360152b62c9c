#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace velmo {

// A round button showing one Material Icons glyph (icons.h), with a soft circle
// under the mouse. The accessible name says what it does.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(char16_t glyph, int glyphSize, const QColor &color, const QString &accessibleName,
               std::function<void()> action = {}, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void setGlyph(char16_t glyph);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_glyph;
    int m_glyphSize;
    QColor m_color;
    std::function<void()> m_action;
};

} // namespace velmo
