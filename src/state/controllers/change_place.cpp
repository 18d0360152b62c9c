/*
 * Sorts a document path into a level of the user's tree by checking its segments in collection and
 * id pairs, so that controllers can tell whether a change concerns them.
 */
#include "controllers/change_place.h"

namespace velmo {

using namespace Qt::StringLiterals;

ChangePlace ChangePlace::of(const DocumentPath &path)
{
    // users/{uid}/departments/{d}/projects/{p}/{collection}/{id}
    const QStringList &s = path.segments();
    ChangePlace place;
    if (s.size() < 2 || s.at(0) != "users"_L1)
        return place;
    // Ids are filled in on the way down, so a path that leaves the known tree later keeps them
    // with level Other; check level before using them.
    place.uid = s.at(1);
    if (s.size() == 2) {
        place.level = Level::User;
        return place;
    }
    if (s.size() < 4 || s.at(2) != "departments"_L1)
        return place;
    place.departmentId = s.at(3);
    if (s.size() == 4) {
        place.level = Level::Department;
        return place;
    }
    if (s.size() < 6 || s.at(4) != "projects"_L1)
        return place;
    place.projectId = s.at(5);
    if (s.size() == 6) {
        place.level = Level::Project;
        return place;
    }
    if (s.size() == 8) {
        place.level = Level::ProjectItem;
        place.collection = s.at(6);
        place.id = s.at(7);
    }
    return place;
}

bool ChangePlace::inProject(const QString &owner, const QString &department, const QString &project) const
{
    // An empty project id matches nothing, so having no project open is not mistaken for a match.
    return (level == Level::Project || level == Level::ProjectItem) && !project.isEmpty() && uid == owner
           && departmentId == department && projectId == project;
}

} // namespace velmo
