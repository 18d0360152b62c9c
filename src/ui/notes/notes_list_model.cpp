/*
 * Maps list rows to the controller's notes and caches what each note needs for painting. A row
 * goes through m_shown to a position in m_source, and m_notes holds the card, layout and height
 * estimate at that same position. Changes from the controller arrive through sync(), noteChanged()
 * and refilter(), which must keep the three lists in step. Cards and layouts are filled in by
 * const methods on first use.
 */
#include "notes/notes_list_model.h"

#include "controllers/notes_controller.h"

namespace velmo {

NotesListModel::NotesListModel(std::shared_ptr<NotesController> controller, QObject *parent)
    : QAbstractListModel(parent), m_controller(std::move(controller)), m_today(QDate::currentDate())
{
    m_controller->comments().observe(this, [this] { sync(); });
    // The observed values can change without changing the effective query, for example the
    // searching flag during a drag, so the rows are rebuilt only when it differs.
    const auto requery = [this] {
        if (currentQuery() != m_query)
            refilter();
    };
    m_controller->notesSearching().observe(this, requery);
    m_controller->notesSearchText().observe(this, requery);
    m_controller->notesFilter().observe(this, requery);
    connect(m_controller.get(), &NotesController::noteChanged, this, &NotesListModel::noteChanged);
    // Only a note posted here scrolls the list; one arriving from elsewhere leaves it where it is.
    connect(m_controller.get(), &NotesController::notePosted, this, [this] {
        if (m_source.size() > 1)
            Q_EMIT noteAppended();
    });
    // The order matters: shownNotes() works from the query and the notes, so both are taken over
    // first.
    m_query = currentQuery();
    m_source = m_controller->comments().value();
    m_notes.resize(m_source.size());
    m_shown = shownNotes(m_source, m_query);
}

NotesListModel::~NotesListModel() = default;

// A drag switches searching off in this copy only; the controller's own query stays, and the
// search returns when the drag ends.
NotesQuery NotesListModel::currentQuery() const
{
    NotesQuery query = m_controller->query();
    if (m_dragging)
        query.searching = false;
    return query;
}

int NotesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant NotesListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return card(index.row()).spokenText();
    case FileCountRole:
        return int(card(index.row()).files.size());
    case NoteIndexRole:
        return noteIndex(index.row());
    default:
        return {};
    }
}

void NotesListModel::setToday(const QDate &today)
{
    if (today == m_today)
        return;
    beginResetModel();
    m_today = today;
    // The date text depends on the day, and the header layout on the date text, so both caches are
    // dropped for every note.
    for (Note &n : m_notes)
        n = Note();
    endResetModel();
}

void NotesListModel::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    if (currentQuery() != m_query)
        refilter();
}

// Made on first use. The reference holds until the note's cache entry is replaced, as setToday(),
// noteChanged() and a reload do.
const NoteCard &NotesListModel::card(int row) const
{
    const Note &n = m_notes.at(m_shown.at(row));
    if (!n.card)
        n.card = std::make_shared<const NoteCard>(NoteCard::fromComment(m_source.at(m_shown.at(row)), m_today));
    return *n.card;
}

int NotesListModel::itemHeight(int row, int width) const
{
    const int index = m_shown.at(row);
    const Note &n = m_notes.at(index);
    if (n.layout && n.layout->width == width)
        return n.layout->height;
    // The estimate is kept for one width only; the initial -1 makes the first call compute it.
    if (n.estimateWidth != width) {
        const Comment &note = m_source.at(index);
        // Same rule as NoteCard::fromComment(), where a missing type means files, but read from
        // the record so that no card is built for rows never shown.
        const bool grid = !note.type || *note.type != QLatin1String("text");
        const int tiles = grid && note.fileNameAndDownloadUrl ? int(note.fileNameAndDownloadUrl->size()) : 0;
        static const QString none;
        n.estimate = NoteLayout::estimateHeight(note.comment ? *note.comment : none, tiles, width);
        n.estimateWidth = width;
    }
    return n.estimate;
}

bool NotesListModel::measure(int row, int width) const
{
    const Note &n = m_notes.at(m_shown.at(row));
    if (n.layout && n.layout->width == width)
        return false;
    // Taken before the layout is stored, because afterwards itemHeight() would return the new
    // height and the comparison would always say unchanged.
    const int before = itemHeight(row, width);
    n.layout = std::make_shared<const NoteLayout>(NoteLayout::compute(card(row), width));
    return n.layout->height != before;
}

// Measures first, so the pointer is set. Asking for the same note at another width replaces the
// layout and ends the life of the earlier reference.
const NoteLayout &NotesListModel::layout(int row, int width) const
{
    measure(row, width);
    return *m_notes.at(m_shown.at(row)).layout;
}

void NotesListModel::sync()
{
    const QList<Comment> &next = m_controller->comments().value();
    const qsizetype oldCount = m_source.size();
    // Posting appends; everything else (a reload) starts over.
    const bool appended = next.size() > oldCount
                          && (oldCount == 0 || next.at(oldCount - 1) == m_source.at(oldCount - 1));
    if (!appended) {
        // A note changed in place: noteChanged() follows and redraws that row alone.
        if (next.size() == oldCount && oldCount > 0)
            return;
        beginResetModel();
        m_source = next;
        m_notes.clear();
        m_notes.resize(m_source.size());
        m_shown = shownNotes(m_source, m_query);
        endResetModel();
        return;
    }
    // rowCount() depends on m_shown alone, so the source may grow before beginInsertRows(). A new
    // note that the query hides is stored without adding a row.
    m_source = next;
    m_notes.resize(m_source.size());
    QList<int> added;
    for (qsizetype i = oldCount; i < m_source.size(); ++i) {
        if (m_query.shows(m_source.at(i)))
            added.append(int(i));
    }
    if (added.isEmpty())
        return;
    // With 5 rows shown and 1 added, first and last are both 5.
    const int first = int(m_shown.size());
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    m_shown.append(added);
    endInsertRows();
}

// The index is a position in the controller's list, not a row. A note the query hides has no row:
// its record and caches are still refreshed, but no signal goes out.
void NotesListModel::noteChanged(int index)
{
    const QList<Comment> &next = m_controller->comments().value();
    if (index < 0 || index >= next.size() || index >= m_source.size())
        return;
    const qsizetype row = m_shown.indexOf(index);
    if (row >= 0)
        Q_EMIT layoutAboutToBeChanged();
    m_source = next;
    m_notes[index] = Note();
    if (row < 0)
        return;
    // Its tiles may change its height: the rows are laid out again.
    Q_EMIT layoutChanged();
    const QModelIndex i = this->index(int(row));
    Q_EMIT dataChanged(i, i);
}

// Only the mapping from rows to notes is rebuilt. Cards and layouts survive because m_notes
// follows m_source: with m_shown at 0, 2, 5, row 1 uses entry 2 of both.
void NotesListModel::refilter()
{
    beginResetModel();
    m_query = currentQuery();
    m_shown = shownNotes(m_source, m_query);
    endResetModel();
}

} // namespace velmo
