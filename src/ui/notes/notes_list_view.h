#pragma once

#include <QListView>

#include <memory>

class QVariantAnimation;

namespace velmo {

class NoteDelegate;
class NotePictures;
class NoteTextSelector;
class NotesController;
class NotesListModel;

// The notes list (notesListViewBuilder, and searchedNotesListViewBuilder while
// searching): a painted list that lays out and paints only the notes on screen,
// so that thousands of notes open and scroll like a few. A tap on a file tile
// opens the file; the text of the note under the pointer can be selected and
// copied (an editor is placed over it on demand).
//
// Keyboard: Up/Down move between notes, Return opens the current note's file (a
// menu chooses among several), Ctrl+C copies its text, the menu key (or
// Shift+F10) opens its menu.
class NotesListView : public QListView {
    Q_OBJECT
public:
    explicit NotesListView(std::shared_ptr<NotesController> controller, QWidget *parent = nullptr);
    ~NotesListView() override;

    NotesListModel *notesModel() const { return m_model; }
    NoteDelegate *noteDelegate() const { return m_delegate; }
    NoteTextSelector *textSelector() const { return m_selector; }
    NotePictures *pictures() const { return m_pictures; }

    void setDark(bool dark);
    void setAvatar(const QImage &photo, const QString &letter);
    // Scrolls to the newest note: animated over 300 ms with an ease-out curve, or at once.
    void scrollToEnd(bool animated);
    bool isScrollingToEnd() const;
    // Opens the file of a note as a tap on its tile does.
    void openFile(int row, int file);
    // The note's menu at globalPos: "Copy text" and one entry per file.
    class QMenu *openMenu(int row, const QPoint &globalPos);
    void copyText(int row) const;

    void doItemsLayout() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void premeasure();
    void measureVisibleRows();
    void measureLastRows();

    std::shared_ptr<NotesController> m_controller;
    NotesListModel *m_model = nullptr;
    NoteDelegate *m_delegate = nullptr;
    NotePictures *m_pictures = nullptr;
    NoteTextSelector *m_selector = nullptr;
    QVariantAnimation *m_toEnd = nullptr;
    bool m_measuring = false;
    bool m_layoutDirty = true;
};

} // namespace velmo
