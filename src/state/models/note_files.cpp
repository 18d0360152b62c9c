/*
 * Classifies files by name and formats their sizes for display. getFileType() asks Qt's MIME
 * database, while filePictureFor() uses its own short lists of endings, so the two can group the
 * same file differently.
 */
#include "models/note_files.h"

#include <QMimeDatabase>
#include <QStringList>

#include <array>

namespace velmo {

using namespace Qt::StringLiterals;

QString getFileType(const QString &path)
{
    static const QMimeDatabase database;
    // MatchExtension goes by the name alone, so the file is not opened and need not exist.
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The database answers an unrecognised ending with its default type; without this test it
    // would come out as "other".
    if (!type.isValid() || type.isDefault())
        return u"unknown"_s;
    const QString name = type.name();
    if (name.startsWith("image/"_L1))
        return u"image"_s;
    if (name.startsWith("video/"_L1))
        return u"video"_s;
    if (name == "application/pdf"_L1)
        return u"pdf"_s;
    return u"other"_s;
}

FilePicture filePictureFor(const QString &fileName)
{
    // The last dot counts: "plan.v2.pdf" ends in "pdf".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A name without a "." is all ending, as splitting it on "." leaves it whole.
    const QString ending = dot < 0 ? fileName : fileName.mid(dot + 1);
    static const QStringList pictures{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s};
    static const QStringList documents{u"doc"_s, u"docx"_s};
    static const QStringList spreadsheets{u"xls"_s, u"xlsx"_s, u"csv"_s};
    static const QStringList videos{u"mp4"_s, u"mov"_s, u"avi"_s, u"wmv"_s};
    if (pictures.contains(ending))
        return FilePicture::Itself;
    if (ending == "pdf"_L1)
        return FilePicture::Pdf;
    if (documents.contains(ending))
        return FilePicture::Document;
    if (spreadsheets.contains(ending))
        return FilePicture::Spreadsheet;
    if (videos.contains(ending))
        return FilePicture::Video;
    return FilePicture::Generic;
}

QString humanReadableSize(std::optional<qint64> bytes)
{
    // Zero is treated like a missing size.
    if (!bytes || *bytes <= 0)
        return u"Unknown size"_s;
    if (*bytes < 1024)
        return u"%1 B"_s.arg(*bytes);
    static const std::array<const char *, 5> units{"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(*bytes) / 1024.0;
    std::size_t unit = 0;
    // The first division already gave KB, so 5242880 bytes enter as 5120 and leave as 5 MB. The
    // bound on unit keeps larger values in PB instead of running past the array.
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    // One decimal below 100 ("1.5 KB", "12.3 MB"), whole numbers above ("512 MB").
    const int decimals = value < 100.0 ? 1 : 0;
    QString number = QString::number(value, 'f', decimals);
    // Makes 2048 bytes "2 KB", and also turns 99.96, which rounds to "100.0", into "100".
    if (number.endsWith(".0"_L1))
        number.chop(2);
    return number + u' ' + QLatin1String(units[unit]);
}

} // namespace velmo
