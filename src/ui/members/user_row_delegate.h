#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

namespace velmo {

// Paints the rows of the user lists from the model's name and tick state:
// - Tick rows: the name at 18 in the accent colour, then a tick box in the
//   accent colour with a white tick; a click anywhere on the row, or Space,
//   changes the tick.
// - Picker rows: a person icon, then the name at 14 on one line with an ellipsis.
// Names are elided once per row and width, not while painting.
class UserRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Kind { Tick, Picker };

    UserRowDelegate(Kind kind, QObject *parent = nullptr);

    // The names changed (a new list): forget the elided texts.
    void forgetTexts();
    void setDark(bool dark);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    const QString &elided(const QModelIndex &index, int width) const;

    Kind m_kind;
    bool m_dark = false;
    QFont m_nameFont;
    QFont m_iconFont;
    mutable int m_elidedWidth = -1;
    mutable QHash<int, QString> m_elided;
};

} // namespace velmo
