/*
 * Merges single note changes from the store into the loaded list. A change is first matched
 * against the open project's path, then held while a load runs or applied at once. Applying it
 * goes through the map from document id to the note last stored under it, because the shown notes
 * carry no id to search by.
 */
#include "controllers/notes_controller.h"

#include "controllers/change_place.h"
#include "controllers/project_controller.h"

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Notes without a creation time sort first, as the store orders them.
bool createdBefore(const Comment &a, const Comment &b)
{
    // Two notes without a time count as equal, so neither comes before the other.
    if (!a.createdAt)
        return b.createdAt.has_value();
    return b.createdAt && *a.createdAt < *b.createdAt;
}

} // namespace

void NotesController::applyChange(const ChangeEvent &event)
{
    const ChangePlace place = ChangePlace::of(event.path);
    if (place.level != ChangePlace::Level::ProjectItem || place.collection != "comments"_L1
        || !place.inProject(m_projects->ownerUid()(), m_projects->departmentId()(), m_projects->projectId()()))
        return;
    if (m_loadState() == LoadState::Loading)
        m_heldChanges.append(event);
    else
        applyNoteChange(event);
}

void NotesController::applyNoteChange(const ChangeEvent &event)
{
    const QString docId = event.path.id();
    const std::optional<Comment> before =
        m_storedNotes.contains(docId) ? std::optional<Comment>(m_storedNotes.value(docId)) : std::nullopt;
    const QList<Comment> &shown = m_comments();
    // Found by comparing whole notes, so -1 also covers a known document whose note is not shown.
    const qsizetype index = before ? shown.indexOf(*before) : -1;

    if (event.kind == ChangeEvent::Kind::Removed) {
        m_storedNotes.remove(docId);
        if (index >= 0) {
            m_comments.removeAt(index);
            notifyObservers();
        }
        return;
    }

    const Comment note = Comment::fromSnap(event.document);
    // Recorded before the early returns below, so a later change or removal of this document can
    // still find its note.
    m_storedNotes.insert(docId, note);
    if (index >= 0) {
        if (shown.at(index) == note)
            return;
        m_comments.replaceAt(index, note);
        Q_EMIT noteChanged(int(index));
        notifyObservers();
        return;
    }
    // A note this list shows already (read by a load that ran after it was written).
    if (shown.contains(note))
        return;
    // Searches from the end, where new notes usually belong. With times 1, 3 and 5, a note of time
    // 4 passes only the 5 and lands at position 2; equal times go after.
    qsizetype at = shown.size();
    while (at > 0 && createdBefore(note, shown.at(at - 1)))
        --at;
    m_comments.insert(at, note);
    notifyObservers();
}

} // namespace velmo
