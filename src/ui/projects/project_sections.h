#pragma once

#include "models/project.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmo {

class ProjectController;

// One section of the projects screen: a category and its projects in drawing order.
struct ProjectSection {
    QString category;
    QList<Project> projects;
    bool operator==(const ProjectSection &) const = default;
};

// The category view: the distinct categories (exact comparison) sorted by their
// lower-cased forms; in each, the projects of that category newest-opened first
// (the reverse of the ascending load order). A missing category groups as "".
QList<ProjectSection> projectSections(const QList<Project> &projects);

// The search results: one section per entry of projectCategories, in that order,
// each filled by getSearchedProjects.
QList<ProjectSection> searchedProjectSections(ProjectController &controller);

// The titles of every project of the sections, as their tiles show them.
QStringList sectionTitles(const QList<ProjectSection> &sections);

} // namespace velmo
