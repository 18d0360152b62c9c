#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>

namespace velmo {

// The deliverable entries ({"urlDownload", "filename"}) a dialog is putting
// together, as a list model: the display text of a row is its file name.
class DeliverableListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { UrlRole = Qt::UserRole + 1 };

    explicit DeliverableListModel(QList<QVariantMap> entries = {}, QObject *parent = nullptr);

    const QList<QVariantMap> &entries() const { return m_entries; }
    void setEntries(QList<QVariantMap> entries);
    void append(const QVariantMap &entry);
    // Takes the entry out of the list (its stored file stays).
    void removeEntry(int row);
    // The file name shown for an entry ("" when it has none).
    static QString fileNameOf(const QVariantMap &entry);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantMap> m_entries;
};

} // namespace velmo
