#pragma once

#include "models/comment.h"

#include <QList>
#include <QString>

namespace velmo {

// Which notes the notes list shows while nothing is searched.
enum class NotesFilter { AllNotes = 1, TextOnly = 2, MediaOnly = 3 };

// "All notes", "Text only", "Media only".
QString notesFilterLabel(NotesFilter filter);

// What the notes list is asked to show.
struct NotesQuery {
    NotesFilter filter = NotesFilter::AllNotes;
    // While searching, a note is shown when its text holds searchText (any case)
    // and the filter is not applied.
    bool searching = false;
    QString searchText;

    bool shows(const Comment &note) const;
    bool operator==(const NotesQuery &) const = default;
};

// The positions in notes of the notes the query shows, in list order.
QList<int> shownNotes(const QList<Comment> &notes, const NotesQuery &query);

} // namespace velmo
