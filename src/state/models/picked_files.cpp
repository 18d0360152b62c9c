/*
 * Reduces picked paths to one per file name.
 */
#include "models/picked_files.h"

#include <QFileInfo>

#include <algorithm>

namespace velmo {

QList<std::pair<QString, QString>> filesByName(const QStringList &localPaths)
{
    QList<std::pair<QString, QString>> byName;
    for (const QString &path : localPaths) {
        const QString name = QFileInfo(path).fileName();
        auto it = std::find_if(byName.begin(), byName.end(), [&](const auto &p) { return p.first == name; });
        // Only the path is replaced, so /a/x.png, /a/y.png, /b/x.png gives x.png from /b first,
        // then y.png.
        if (it != byName.end())
            it->second = path;
        else
            byName.append({name, path});
    }
    return byName;
}

} // namespace velmo
