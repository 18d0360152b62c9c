#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QMimeData;
class QPushButton;
class QStackedWidget;

namespace velmo {

class CommentBox;
class LoadingIndicator;
class NotesController;
class NotesListView;
class NotesSearchRow;
class ProfileController;

// The notes section (notesSection): the search row, the title "NOTES", the notes
// list ("Add comments here" while the project has none) and the composer pinned
// to the bottom. Files dragged from the desktop onto any part of it are attached
// to the note being written; while they are over it a translucent veil covers it.
// Anything but local files (text, web links) is not taken.
class NotesSection : public QWidget {
    Q_OBJECT
public:
    NotesSection(std::shared_ptr<NotesController> controller, std::shared_ptr<ProfileController> profile,
                 QWidget *parent = nullptr);
    ~NotesSection() override;

    NotesSearchRow *searchRow() const { return m_search; }
    NotesListView *list() const { return m_list; }
    CommentBox *composer() const { return m_composer; }
    QWidget *veil() const { return m_veil; }
    bool isDragging() const { return m_dragging; }
    // True while the profile is not read yet (only the busy indicator shows).
    bool isWaitingForProfile() const;
    // What the list area shows: the list, or its text ("Add comments here", ...).
    QString listStateText() const;

    // The local files among dropped or dragged data (file addresses of existing files).
    static QStringList droppedFiles(const QMimeData *data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshAvatar();
    void applyTheme();
    void setDragging(bool dragging);
    // Lets files dropped on a text field reach the section (the field keeps text drops).
    void routeFileDrops(QWidget *widget);
    // Handles a drag event for the section; false when it does not carry files.
    bool handleDrag(QEvent *event);

    std::shared_ptr<NotesController> m_controller;
    std::shared_ptr<ProfileController> m_profile;
    QStackedWidget *m_pages = nullptr;
    LoadingIndicator *m_waiting = nullptr;
    NotesSearchRow *m_search = nullptr;
    QStackedWidget *m_listArea = nullptr;
    NotesListView *m_list = nullptr;
    QLabel *m_listText = nullptr;
    QWidget *m_busy = nullptr;
    QWidget *m_failed = nullptr;
    QPushButton *m_retry = nullptr;
    CommentBox *m_composer = nullptr;
    QWidget *m_veil = nullptr;
    bool m_dragging = false;
    bool m_dark = false;
    quint64 m_avatarGeneration = 0;
};

} // namespace velmo
