/*
 * Reads and writes the file lists of a task. taskFilesOf() works on a decoded value and
 * readTaskFiles() on the stored bytes; both must skip and default alike, because Task::fromCbor()
 * may fall back from the second to the first.
 */
#include "models/task_file.h"

#include "models/field_reader.h"

#include <string_view>

namespace velmo {

using namespace Qt::StringLiterals;

QVariantMap TaskFile::toJson() const
{
    return {{u"urlDownload"_s, urlDownload}, {u"filename"_s, filename}};
}

std::optional<QList<TaskFile>> taskFilesOf(const QVariant &value)
{
    const std::optional<QVariantList> entries = fields::listOf(value);
    if (!entries)
        return std::nullopt;
    QList<TaskFile> files;
    files.reserve(entries->size());
    for (const QVariant &entry : *entries) {
        // Without this check toMap() would turn another type into an empty map and add a file with
        // two empty texts.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap m = entry.toMap();
        files.append({fields::textOr(m, u"urlDownload"_s), fields::textOr(m, u"filename"_s)});
    }
    return files;
}

bool readTaskFiles(const cbor::DocumentView &view, cbor::TextCache &texts, std::optional<QList<TaskFile>> &out)
{
    const std::optional<cbor::DocumentView::Items> items = view.listItems();
    // A value that is not a list still counts as read: out is emptied, as taskFilesOf() gives
    // nothing, and no fallback is asked for.
    if (!items) {
        out.reset();
        return true;
    }
    QList<TaskFile> files;
    files.reserve(items->size());
    for (const QByteArrayView item : *items) {
        if (!cbor::DocumentView::isMap(item))
            continue;
        TaskFile file;
        cbor::DocumentView entry(item);
        // A key met twice counts with its last value, as in the entry's map.
        while (entry.next()) {
            const std::string_view key = entry.key();
            if (key == "urlDownload")
                file.urlDownload = entry.text().value_or(QString()); // one per file: nothing to share
            else if (key == "filename")
                file.filename = entry.text(&texts).value_or(QString());
        }
        // Leaves out as it was, so after false the caller must not rely on it.
        if (!entry.isPlain())
            return false;
        files.append(std::move(file));
    }
    out = std::move(files);
    return true;
}

QVariantList toJson(const QList<TaskFile> &files)
{
    QVariantList out;
    out.reserve(files.size());
    for (const TaskFile &file : files)
        out.append(file.toJson());
    return out;
}

} // namespace velmo
