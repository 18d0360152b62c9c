#pragma once

#include "models/notes_filter.h"
#include "notes/note_layout.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>

#include <functional>
#include <memory>

namespace velmo {

class NotesController;

// The notes the list shows, as a list model over the controller's notes: the
// filter, or while searching the matching notes whatever the filter. Posting a
// note inserts one row; a file that arrives on a note changes that row; a new
// search or filter rebuilds the rows from the cached notes.
//
// Notes are read and laid out lazily: itemHeight() answers for a note that was
// never measured with a guess from its text's length and its file count; measure()
// replaces it with the exact height. The view measures only what it shows.
class NotesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { FileCountRole = Qt::UserRole + 1, NoteIndexRole };

    explicit NotesListModel(std::shared_ptr<NotesController> controller, QObject *parent = nullptr);
    ~NotesListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The day whose notes show no date (today, unless a test fixes it).
    void setToday(const QDate &today);
    QDate today() const { return m_today; }
    // While files are dragged over the section the plain (filtered) list shows.
    void setDragging(bool dragging);

    const NoteCard &card(int row) const;
    // The note's position in the controller's list.
    int noteIndex(int row) const { return m_shown.at(row); }

    int itemHeight(int row, int width) const;
    // Lays the note out exactly for this width; true when its height differs from
    // the one itemHeight() gave before.
    bool measure(int row, int width) const;
    const NoteLayout &layout(int row, int width) const;

Q_SIGNALS:
    // Rows were added at the end by posting a note.
    void noteAppended();

private:
    struct Note {
        mutable std::shared_ptr<const NoteCard> card;
        mutable std::shared_ptr<const NoteLayout> layout;
        mutable int estimate = -1;
        mutable int estimateWidth = -1;
    };

    void sync();
    void refilter();
    void noteChanged(int index);
    NotesQuery currentQuery() const;

    std::shared_ptr<NotesController> m_controller;
    QList<Comment> m_source; // the controller's notes as last seen (shared, not copied)
    QList<Note> m_notes;     // one per entry of m_source
    QList<int> m_shown;      // positions in m_source of the rows
    NotesQuery m_query;
    QDate m_today;
    bool m_dragging = false;
};

} // namespace velmo
