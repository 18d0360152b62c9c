#pragma once

#include <QAbstractListModel>
#include "models/task_file.h"

#include <QList>

namespace velmo {

// The deliverable files a dialog is putting
// together, as a list model: the display text of a row is its file name.
class DeliverableListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { UrlRole = Qt::UserRole + 1 };

    explicit DeliverableListModel(QList<TaskFile> entries = {}, QObject *parent = nullptr);

    const QList<TaskFile> &entries() const { return m_entries; }
    void setEntries(QList<TaskFile> entries);
    void append(const TaskFile &entry);
    // Takes the entry out of the list (its stored file stays).
    void removeEntry(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<TaskFile> m_entries;
};

} // namespace velmo
