#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmo {

// Lets the person choose files from disk. The desktop registers its file dialog
// in the service locator at start-up; controllers ask here and never open a
// dialog of their own.
class FilePicker {
public:
    virtual ~FilePicker() = default;

    // Asks for one or more existing files under the given title; calls picked with
    // the chosen paths, unless context is gone by then. Nothing is called when the
    // person cancels.
    virtual void pickFiles(const QString &title, QObject *context,
                           std::function<void(const QStringList &paths)> picked) = 0;
};

} // namespace velmo
