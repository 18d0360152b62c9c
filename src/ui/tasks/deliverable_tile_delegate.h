#pragma once

#include <QStyledItemDelegate>

namespace velmo {

// Paints a deliverable of a dialog's list as a tile: a bordered box with the
// file name in at most two lines and a close icon at its top right. A click on
// the close icon asks for the entry's removal.
class DeliverableTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DeliverableTileDelegate(QObject *parent = nullptr);

    // The tile's size (the view sets it from its width).
    void setTileSize(const QSize &size) { m_tileSize = size; }
    QSize tileSize() const { return m_tileSize; }
    // Where a tile in this item rectangle draws its close icon.
    QRect closeRect(const QRect &itemRect) const;
    QRect tileRect(const QRect &itemRect) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    void removeRequested(const QModelIndex &index);

private:
    QSize m_tileSize{200, 100};
};

} // namespace velmo
