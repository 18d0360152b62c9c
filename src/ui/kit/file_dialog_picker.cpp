/*
 * Opens a file dialog that accepts several existing files and returns at once; the chosen paths
 * arrive later through the callback, which is not called on cancel.
 */
#include "kit/file_dialog_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace velmo {

void FileDialogPicker::pickFiles(const QString &title, QObject *context,
                                 std::function<void(const QStringList &paths)> picked)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The context may be destroyed while the dialog is open; the guard then turns null and the
    // callback is skipped.
    QPointer<QObject> guard(context);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [guard, picked = std::move(picked)](const QStringList &paths) {
                         if (guard)
                             picked(paths);
                     });
    dialog->open();
}

} // namespace velmo
