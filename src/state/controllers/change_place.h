#pragma once

#include "values/paths.h"

#include <QString>

namespace velmo {

// Where a changed document lies in a user's tree.
struct ChangePlace {
    enum class Level { Other, User, Department, Project, ProjectItem };

    Level level = Level::Other;
    QString uid;
    QString departmentId;
    QString projectId;
    // For ProjectItem: "tasks", "members", "comments" or "assets", and the document's id.
    QString collection;
    QString id;

    static ChangePlace of(const DocumentPath &path);
    // The place lies in (or is) users/{uid}/departments/{departmentId}/projects/{projectId}.
    bool inProject(const QString &owner, const QString &department, const QString &project) const;
};

} // namespace velmo
