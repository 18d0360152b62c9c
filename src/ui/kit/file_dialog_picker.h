#pragma once

#include "services/file_picker.h"

namespace velmo {

// Picks files with Qt's file dialog over the active window, opened with open()
// (no nested event loop); the dialog deletes itself when closed.
class FileDialogPicker : public FilePicker {
public:
    void pickFiles(const QString &title, QObject *context,
                   std::function<void(const QStringList &paths)> picked) override;
};

} // namespace velmo
