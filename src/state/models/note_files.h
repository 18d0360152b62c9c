#pragma once

#include <QString>

#include <optional>

namespace velmo {

// What a file's name says about it, for the notes' file tiles and previews.

// The kind of the MIME type that the path's ending suggests: "image" and "video"
// for those families, "pdf" for application/pdf, "other" for any other known
// type, "unknown" when the ending suggests none.
QString getFileType(const QString &path);

// The picture a file tile shows, chosen by the part of the name after its last
// "." exactly as written (no case folding): the file itself for the four image
// endings, else a thumbnail of its kind.
enum class FilePicture { Itself, Pdf, Document, Spreadsheet, Video, Generic };
FilePicture filePictureFor(const QString &fileName);

// A byte count for people: "512 B", "1.5 KB", "12.3 MB" (units of 1024); "Unknown
// size" when no positive size is known.
QString humanReadableSize(std::optional<qint64> bytes);

} // namespace velmo
