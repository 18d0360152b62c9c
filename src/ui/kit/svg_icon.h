#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmo {

// Renders an SVG picture at a logical size and device pixel ratio. With a tint,
// every painted pixel takes the tint's colour (its coverage is kept), so
// single-colour icons can be drawn in any colour. Cached.
QPixmap renderSvg(const QString &path, const QSize &size, const std::optional<QColor> &tint = std::nullopt,
                  qreal devicePixelRatio = 1.0);
// The picture's own size (its width/height or view box); empty when it cannot be read.
QSizeF svgNaturalSize(const QString &path);
// The size that keeps the picture's proportions at the given height.
QSize svgSizeForHeight(const QString &path, qreal height);

// A widget showing an SVG picture centred in its rectangle.
class SvgIcon : public QWidget {
    Q_OBJECT
public:
    SvgIcon(const QString &path, const QSize &iconSize, std::optional<QColor> tint = std::nullopt,
            QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QSize iconSize() const { return m_iconSize; }
    void setIconSize(const QSize &size);
    std::optional<QColor> tint() const { return m_tint; }
    void setTint(std::optional<QColor> tint);
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

    QSize sizeHint() const override { return m_iconSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QSize m_iconSize;
    std::optional<QColor> m_tint;
    qreal m_opacity = 1.0;
};

} // namespace velmo
