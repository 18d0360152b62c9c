/*
 * Picks the notes a list shows: shownNotes() puts each note to the query and collects the
 * positions that pass.
 */
#include "models/notes_filter.h"

namespace velmo {

using namespace Qt::StringLiterals;

QString notesFilterLabel(NotesFilter filter)
{
    switch (filter) {
    case NotesFilter::AllNotes:
        return u"All notes"_s;
    case NotesFilter::TextOnly:
        return u"Text only"_s;
    case NotesFilter::MediaOnly:
        return u"Media only"_s;
    }
    return {};
}

bool NotesQuery::shows(const Comment &note) const
{
    // A note without text is matched as "", and an empty searchText is found in every text, so it
    // shows all notes.
    if (searching)
        return note.comment.value_or(QString()).contains(searchText, Qt::CaseInsensitive);
    // A note with no type is not "text", so it counts as media.
    const bool isText = note.type.value_or(QString()) == "text"_L1;
    switch (filter) {
    case NotesFilter::AllNotes:
        return true;
    case NotesFilter::TextOnly:
        return isText;
    case NotesFilter::MediaOnly:
        return !isText;
    }
    return true;
}

QList<int> shownNotes(const QList<Comment> &notes, const NotesQuery &query)
{
    QList<int> rows;
    rows.reserve(notes.size());
    for (int i = 0; i < notes.size(); ++i) {
        if (query.shows(notes.at(i)))
            rows.append(i);
    }
    return rows;
}

} // namespace velmo
