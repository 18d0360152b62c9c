#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStyledItemDelegate>

class QListView;

namespace velmo {

class TaskBoardModel;
struct TaskCardLayout;
struct Task;

// Paints the task cards of one column (collapsedWidgetKanbanTask and
// expandedWidgetKanbanTask are its two faces) and turns clicks into the card's
// actions, hit-testing the same geometry it paints. Painting reads only stored
// state: the cards' layouts (shapes and shaped text) come from the model, the
// colours are chosen when dark mode changes and the avatar is drawn once into
// a pixmap when it changes.
class TaskCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TaskCardDelegate(QListView *view, TaskBoardModel *model, const QColor &stripColor);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setDark(bool dark);
    bool isDark() const { return m_dark; }
    // The signed-in user's picture for the cards: a photo (null: none) or the letter.
    void setAvatar(const QImage &photo, const QString &letter);
    QColor stripColor() const { return m_strip; }

    // The width of the items (the view's viewport).
    int itemWidth() const;

Q_SIGNALS:
    void toggleRequested(int row);
    void menuRequested(int row, const QPoint &globalPos);
    void deliverableRequested(int row, int deliverable);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // The two faces of a card.
    void collapsedWidgetKanbanTask(QPainter &p, const TaskCardLayout &l, const Task &card) const;
    void expandedWidgetKanbanTask(QPainter &p, const TaskCardLayout &l, const Task &card) const;
    void paintFrame(QPainter &p, const TaskCardLayout &l, bool focused) const;
    void paintTexts(QPainter &p, const TaskCardLayout &l) const;
    // The avatar at this device pixel ratio, rendered when the picture or the ratio changes.
    const QPixmap &avatar(qreal dpr) const;

    // The colours of the light or dark cards.
    struct Palette {
        QColor shadow, fill, border, title, body, divider;
        static Palette of(bool dark);
    };

    QListView *m_view;
    TaskBoardModel *m_model;
    QColor m_strip;
    bool m_dark = false;
    Palette m_palette = Palette::of(false);
    QImage m_photo;
    QString m_letter = QStringLiteral("U");
    mutable QPixmap m_avatar;
};

} // namespace velmo
