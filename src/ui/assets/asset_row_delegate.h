#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

namespace velmo {

class AssetListModel;

// Paints the rows of the assets column: an asset row (link or file icon, the
// name cut with an ellipsis, the three-dot icon that becomes a menu button
// under the mouse) and a group header (the category, the pencil, the fold
// arrow, the divider under an expanded group). Hit-testing uses the same geometry.
class AssetRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { None, Row, Menu, Rename, Fold };

    struct Geometry {
        QRect icon;   // asset rows
        QRect text;
        QRect menu;   // asset rows
        QRect rename; // group headers
        QRect fold;   // group headers
    };

    AssetRowDelegate(AssetListModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    Geometry geometry(const QRect &rowRect, int row) const;
    Part partAt(const QRect &rowRect, int row, const QPoint &pos) const;

    void setDark(bool dark);
    // The row under the mouse and how far its menu button has faded in (0 to 1).
    void setHover(int row, qreal menuOpacity);
    int hoverRow() const { return m_hoverRow; }
    // Drops the cached cut names (the width or the names changed).
    void clearCache() const { m_elided.clear(); }

private:
    QString elided(const QString &text, const QFont &font, int width) const;
    void paintAsset(QPainter &p, const QRect &rect, int row, bool focused) const;
    void paintGroup(QPainter &p, const QRect &rect, int row, bool focused) const;
    void paintGlyph(QPainter &p, const QRect &rect, char16_t glyph, const QColor &color) const;

    AssetListModel *m_model;
    bool m_dark = false;
    int m_hoverRow = -1;
    qreal m_menuOpacity = 0;
    QFont m_nameFont;
    QFont m_groupFont;
    QFont m_iconFont;
    QFont m_buttonFont;
    mutable QHash<QString, QString> m_elided;
};

} // namespace velmo
