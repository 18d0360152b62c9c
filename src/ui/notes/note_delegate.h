#pragma once

#include <QImage>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QListView;

namespace velmo {

class NotePictures;
class NotesController;
class NotesListModel;
struct NoteCard;
struct NoteLayout;
struct NoteTileLayout;
struct NoteFile;

// Paints the notes (usersMsg, each with its file grid fileContainerForUserMsg)
// and turns clicks on a file tile into a request to open it, hit-testing the
// geometry it paints.
class NoteDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    NoteDelegate(QListView *view, NotesListModel *model, std::shared_ptr<NotesController> controller,
                 NotePictures *pictures);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setDark(bool dark) { m_dark = dark; }
    bool isDark() const { return m_dark; }
    // The signed-in user's picture, shown on every note: a photo (null: none) or the letter.
    void setAvatar(const QImage &photo, const QString &letter);
    // The row whose text an editor shows over the painting (-1: none).
    void setTextHiddenRow(int row) { m_textHiddenRow = row; }
    int itemWidth() const;

Q_SIGNALS:
    void fileRequested(int row, int file);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintAvatar(QPainter &p, const QRectF &rect) const;
    void paintTile(QPainter &p, const NoteTileLayout &t, const NoteFile &file) const;
    void paintUploading(QPainter &p, const NoteTileLayout &t, int percent) const;
    void paintPicture(QPainter &p, const QRectF &rect, const QString &url) const;
    void paintThumbnail(QPainter &p, const NoteTileLayout &t, const NoteFile &file) const;

    QListView *m_view;
    NotesListModel *m_model;
    std::shared_ptr<NotesController> m_controller;
    NotePictures *m_pictures;
    bool m_dark = false;
    QImage m_photo;
    QString m_letter = QStringLiteral("U");
    int m_textHiddenRow = -1;
};

} // namespace velmo
