#pragma once

#include "values/cbor_codec.h"
#include "values/cbor_document_view.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace velmo {

// One file handed in for a task (a deliverable), as stored: {"urlDownload", "filename"}.
// A missing key or a value of another type reads as "".
struct TaskFile {
    QString urlDownload;
    QString filename;

    QVariantMap toJson() const;
    bool operator==(const TaskFile &) const = default;
};

// The files of a stored list: entries that are not maps are left out; nothing when
// the value is not a list.
std::optional<QList<TaskFile>> taskFilesOf(const QVariant &value);
// The same read straight from the list's bytes under the view's current key;
// false when an entry is a map in a form the view cannot read (the caller then
// reads the whole document with decode(), which gives what taskFilesOf() gives).
bool readTaskFiles(const cbor::DocumentView &view, cbor::TextCache &texts, std::optional<QList<TaskFile>> &out);
// The stored list of the files.
QVariantList toJson(const QList<TaskFile> &files);

} // namespace velmo

Q_DECLARE_TYPEINFO(velmo::TaskFile, Q_RELOCATABLE_TYPE);
