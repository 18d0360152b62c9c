#pragma once

#include "board/task_card_layout.h"
#include "models/comment.h"
#include "models/note_files.h"

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>

namespace velmo {

// One file of a note as its tile shows it.
struct NoteFile {
    QString name;
    QString url; // empty while the file is still being uploaded
    FilePicture picture = FilePicture::Generic;
};

// What one note shows, read tolerantly from its record.
struct NoteCard {
    QString username;
    QString text;
    QString time; // "k:mm a"
    QString date; // "MM/dd/yyyy", empty for today's notes
    bool hasFileGrid = false;
    QList<NoteFile> files; // in the map's order

    static NoteCard fromComment(const Comment &note, const QDate &today);
    // What a screen reader says for the note.
    QString spokenText() const;
};

// The geometry of one file tile.
struct NoteTileLayout {
    QRectF tile;    // the square cell
    QRectF picture; // the picture (all of the cell's inside for pictures of the file itself)
    TextBlock name; // under the picture, or over the progress bar while uploading
    QRectF sizeLine;
    QRectF progressBar;
    TextBlock uploadingName;
};

// The geometry of one note for one item width: what the delegate paints and what
// the view hit-tests, computed once per note and width.
struct NoteLayout {
    enum class Hit { None, Note, Text, File };

    int width = 0;
    int height = 0;
    QRectF avatar;
    TextBlock username;
    TextBlock time;
    TextBlock date;
    TextBlock text;
    QList<NoteTileLayout> tiles;

    static NoteLayout compute(const NoteCard &card, int width);
    // The height compute() would give for a note with this text and this many file
    // tiles, guessed from the text's length without laying it out (exact for notes
    // without text).
    static int estimateHeight(const QString &text, int tiles, int width);
    // The square cells of count tiles in a grid of the given width.
    static QList<QRectF> tileCells(int count, qreal width);

    // What lies under pos (item coordinates); file receives the tile's index.
    Hit hitTest(const QPointF &pos, int *file = nullptr) const;
};

// The fonts of a note.
namespace notefonts {
const QFont &username();
const QFont &time();
const QFont &text();
const QFont &tileName();
const QFont &tileSize();
const QFont &progress();
const QFont &avatarLetter();
const QFont &icon();
} // namespace notefonts

} // namespace velmo
